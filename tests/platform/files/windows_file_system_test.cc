// The Windows file system on a real (Wine) disk: transfers at offsets, names in UTF-8, long
// paths, real paths, listings, and the errors the DOS layer is told of.
#include "platform/files/windows_file_system.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/files/windows_api.h"
#include "platform/files/windows_error_map.h"

namespace zonefix::platform {
namespace {

namespace fs = std::filesystem;

// Points into the string's own storage without a copy. A temporary made from a literal lives until
// the end of the full expression, long enough for the call it is passed to.
const uint8_t* Bytes(const std::string& text) {
  return reinterpret_cast<const uint8_t*>(text.data());
}

// A path as UTF-8 text, and UTF-8 text as a path, as the host layer's callers hold them.
std::string Utf8(const fs::path& path) {
  // u8string() gives UTF-8 whatever narrow encoding the library uses for string(). Its elements
  // are char8_t, so they are copied one by one into chars with the same values.
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}
fs::path PathOf(const std::string& utf8) {
  // The char8_t string tells fs::path that the bytes are UTF-8. From a plain std::string it would
  // take them in the narrow encoding of the platform.
  return fs::path(std::u8string(utf8.begin(), utf8.end()));
}

// A fresh directory under the temporary folder, removed with all it holds afterwards.
class WindowsFileSystemTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The tick count, together with the process id and the test name, gives a new folder even when
    // Windows hands out a process id again.
    dir_ = fs::temp_directory_path() /
           ("zonefix-test-" + std::to_string(::GetCurrentProcessId()) + "-" +
            std::to_string(::GetTickCount64()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
    fs::create_directories(dir_);
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }

  // The UTF-8 path of `name` inside the test directory.
  std::string Path(const std::string& name) const { return Utf8(dir_ / PathOf(name)); }
  // Reads through the file system under test, so it also reaches paths beyond the old length
  // limit. One ReadAt of 4096 bytes from position 0 does the work, which sets the largest file it
  // can return whole; the string is then cut to the count received.
  std::string ReadWhole(const std::string& path) {
    const HostResult opened = files_.Open(path, HostAccess::kRead);
    EXPECT_TRUE(opened.ok()) << opened.ErrorText();
    std::string data(4096, '\0');
    const HostResult got = files_.ReadAt(static_cast<int>(opened.value),
                                         reinterpret_cast<uint8_t*>(data.data()), data.size(), 0);
    EXPECT_TRUE(got.ok());
    files_.Close(static_cast<int>(opened.value));
    data.resize(static_cast<std::size_t>(got.value));
    return data;
  }

  fs::path dir_;
  WindowsFileSystem files_;
};

TEST_F(WindowsFileSystemTest, TransfersAtOffsetsLeaveTheWritePositionAlone) {
  const HostResult created = files_.Create(Path("DATA.DAT"), false);
  ASSERT_TRUE(created.ok()) << created.ErrorText();
  const int fd = static_cast<int>(created.value);
  // Fills positions 0 to 9 while the descriptor's own position stays 0, so the next Write replaces
  // "01" and does not append.
  ASSERT_TRUE(files_.WriteAt(fd, Bytes("0123456789"), 10, 0).ok());
  // Write goes on at its own position (0), whatever WriteAt and ReadAt did.
  ASSERT_EQ(files_.Write(fd, Bytes("ab"), 2).value, 2);
  uint8_t middle[4] = {};
  ASSERT_EQ(files_.ReadAt(fd, middle, 4, 6).value, 4);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(middle), 4), "6789");
  // Lands at 2, right after "ab". Had ReadAt moved the position, "cd" would go to 10, behind the
  // four bytes read from 6.
  ASSERT_EQ(files_.Write(fd, Bytes("cd"), 2).value, 2);
  ASSERT_TRUE(files_.WriteAt(fd, Bytes("XY"), 2, 12).ok());  // past the end: the file grows
  EXPECT_EQ(files_.Size(fd).value, 14);
  uint8_t tail[8] = {};
  // Asks for 8 bytes at 12 in a file of 14, so 2 come back.
  const HostResult end = files_.ReadAt(fd, tail, sizeof tail, 12);
  EXPECT_TRUE(end.ok());
  EXPECT_EQ(end.value, 2);  // only what is there: the end of the file is no error
  // A start wholly beyond the end gives 0 bytes.
  EXPECT_EQ(files_.ReadAt(fd, tail, sizeof tail, 100).value, 0);
  EXPECT_TRUE(files_.Close(fd).ok());
  // "ab" and "cd" replaced the first four digits, and the gap at 10 and 11 between the old end and
  // "XY" reads as zeros. The length 14 is passed because a string built from the bare literal
  // would stop at the first zero.
  EXPECT_EQ(ReadWhole(Path("DATA.DAT")), std::string("abcd456789\0\0XY", 14));
}

TEST_F(WindowsFileSystemTest, FailuresGiveTheErrorNumbersOfTheInterface) {
  // SUB with one file in it serves several cases: a directory where a file is wanted, a taken
  // name, and a folder that is not empty. The temporary stream is closed before the calls below.
  fs::create_directory(dir_ / "SUB");
  std::ofstream(dir_ / "SUB" / "F.TXT") << "x";
  HostFileInfo info;
  std::vector<HostDirEntry> entries;
  struct Case {
    const char* what;
    HostResult result;
    HostError error;
  };
  // The calls run while the array is being filled, from top to bottom, and the loop below just
  // compares their results. Create and CreateNew differ on a directory: the first reports
  // kIsDirectory, the second kExists, as for any other taken name. The bytes ff and fe cannot
  // occur in UTF-8, so no file can have that name and the answer is kNotFound. Descriptor 3 is not
  // open, because the opens and creates above it are expected to fail.
  const Case cases[] = {
      {"open a missing file", files_.Open(Path("NONE.DAT"), HostAccess::kRead),
       HostError::kNotFound},
      {"open in a missing folder", files_.Open(Path("NONE/X.DAT"), HostAccess::kRead),
       HostError::kNotFound},
      {"open a directory", files_.Open(Path("SUB"), HostAccess::kRead), HostError::kIsDirectory},
      {"create over a directory", files_.Create(Path("SUB"), false), HostError::kIsDirectory},
      {"create a new file on a directory", files_.CreateNew(Path("SUB")), HostError::kExists},
      {"create a new file on a taken name", files_.CreateNew(Path("SUB/F.TXT")),
       HostError::kExists},
      {"stat a missing name", files_.Stat(Path("NONE"), info), HostError::kNotFound},
      {"list a file", files_.ListDirectory(Path("SUB/F.TXT"), entries), HostError::kNotDirectory},
      {"list a missing folder", files_.ListDirectory(Path("NONE"), entries), HostError::kNotFound},
      {"make an existing folder", files_.MakeDirectory(Path("SUB")), HostError::kExists},
      {"remove a folder with files", files_.RemoveDirectory(Path("SUB")), HostError::kNotEmpty},
      {"remove a missing file", files_.Remove(Path("NONE")), HostError::kNotFound},
      {"a name that is not UTF-8", files_.Open(Utf8(dir_) + "\\\xff\xfe", HostAccess::kRead),
       HostError::kNotFound},
      {"read on no descriptor", files_.ReadAt(99, nullptr, 0, 0), HostError::kBadHandle},
      {"close no descriptor", files_.Close(3), HostError::kBadHandle},
  };
  for (const Case& c : cases) EXPECT_EQ(c.result.error, c.error) << c.what;
}

TEST_F(WindowsFileSystemTest, NamesAreUtf8AndListingsGiveKinds) {
  const std::string name = "Grüße ☺.txt";
  const HostResult created = files_.CreateNew(Path(name));
  ASSERT_TRUE(created.ok()) << created.ErrorText();
  ASSERT_EQ(files_.Write(static_cast<int>(created.value), Bytes("hello"), 5).value, 5);
  files_.Close(static_cast<int>(created.value));
  ASSERT_TRUE(files_.MakeDirectory(Path("Ordner")).ok());
  // Looks the name up through the standard library, so a wrong conversion that ReadAt, Stat and
  // Open shared could not hide itself.
  EXPECT_TRUE(fs::is_regular_file(dir_ / PathOf(name)));  // the same name for Windows

  std::vector<HostDirEntry> entries;
  ASSERT_TRUE(files_.ListDirectory(Utf8(dir_), entries).ok());
  // Exactly the two names made above: the entries "." and ".." must not appear.
  ASSERT_EQ(entries.size(), 2u);
  // The order of a listing is not relied on. By bytes "G" sorts before "O", which puts the file
  // first.
  std::sort(entries.begin(), entries.end(),
            [](const HostDirEntry& a, const HostDirEntry& b) { return a.name < b.name; });
  EXPECT_EQ(entries[0].name, name);
  EXPECT_EQ(entries[0].kind, HostFileKind::kRegular);
  EXPECT_EQ(entries[1].name, "Ordner");
  EXPECT_EQ(entries[1].kind, HostFileKind::kDirectory);

  HostFileInfo info;
  ASSERT_TRUE(files_.Stat(Path(name), info).ok());
  EXPECT_EQ(info.kind, HostFileKind::kRegular);
  EXPECT_EQ(info.size, 5);
  // NUL is the null device of Windows. It is neither a file nor a folder, so Stat must succeed and
  // answer kOther.
  ASSERT_TRUE(files_.Stat("NUL", info).ok());
  EXPECT_EQ(info.kind, HostFileKind::kOther);
  ASSERT_TRUE(files_.Remove(Path(name)).ok());
  ASSERT_TRUE(files_.RemoveDirectory(Path("Ordner")).ok());
  EXPECT_TRUE(fs::is_empty(dir_));
}

TEST_F(WindowsFileSystemTest, PathsLongerThanTheOldLimitWork) {
  std::string path = Utf8(dir_);
  for (int level = 0; level < 8; ++level) {
    // Each level adds a backslash and 40 letters, so eight levels add 328 characters, well past
    // the classic limit of 260. A folder has to exist before the next one can be made inside it.
    path += "\\" + std::string(40, static_cast<char>('a' + level));
    ASSERT_TRUE(files_.MakeDirectory(path).ok()) << path.size();
  }
  ASSERT_GT(path.size(), 300u);
  const std::string file = path + "\\USERS.DAT";
  const HostResult created = files_.Create(file, false);
  ASSERT_TRUE(created.ok()) << created.ErrorText();
  ASSERT_EQ(files_.Write(static_cast<int>(created.value), Bytes("deep"), 4).value, 4);
  files_.Close(static_cast<int>(created.value));
  EXPECT_EQ(ReadWhole(file), "deep");
  std::string resolved;
  const HostResult real = files_.RealPath(file, resolved);
  ASSERT_TRUE(real.ok()) << real.ErrorText();
  // rfind with position 0 looks at the start alone, so npos means that the long-path prefix is not
  // there. Callers are to get a plain path back.
  EXPECT_EQ(resolved.rfind("\\\\?\\", 0), std::string::npos) << resolved;
  // A prefix left in place would make the result four characters longer.
  EXPECT_EQ(resolved.size(), file.size());
  // The deep tree goes again through the same long names.
  ASSERT_TRUE(files_.Remove(file).ok());
  // Works from the innermost folder outwards, since a folder that still holds another cannot be
  // removed. Cutting at the last backslash gives the parent, and after level 0 the path is dir_
  // again.
  for (int level = 7; level >= 0; --level) {
    ASSERT_TRUE(files_.RemoveDirectory(path).ok()) << level;
    path.resize(path.rfind('\\'));
  }
  EXPECT_TRUE(fs::is_empty(dir_));
}

TEST_F(WindowsFileSystemTest, RealPathSettlesDotsAndSlashes) {
  fs::create_directory(dir_ / "A");
  std::ofstream(dir_ / "A" / "F.TXT") << "x";
  std::string expected;
  // The plain spelling gives the reference. The temporary folder's own path may resolve to another
  // text, so a string built by hand might not match.
  ASSERT_TRUE(files_.RealPath(Path("A\\F.TXT"), expected).ok());
  std::string resolved;
  // "A/./../A" steps into A, out and in again, with forward slashes and the file name in lower
  // case. The result must equal the reference in letter case too.
  ASSERT_TRUE(files_.RealPath(Utf8(dir_) + "/A/./../A/f.txt", resolved).ok());
  EXPECT_EQ(resolved, expected);
  // A colon and a backslash after the first character show a drive path without the long prefix.
  // The letter itself depends on the machine.
  EXPECT_EQ(resolved.substr(1, 2), ":\\") << resolved;
  // Resolving needs an existing target; a name that is merely well formed is not enough.
  EXPECT_EQ(files_.RealPath(Path("A/NONE"), resolved).error, HostError::kNotFound);

  std::string cwd;
  ASSERT_TRUE(files_.CurrentDirectory(cwd).ok());
  EXPECT_EQ(cwd.substr(1, 2), ":\\") << cwd;
}

TEST_F(WindowsFileSystemTest, DescriptorsAreReusedAndDevicesHaveNoSize) {
  const HostResult first = files_.Open("NUL", HostAccess::kReadWrite);
  ASSERT_TRUE(first.ok()) << first.ErrorText();
  EXPECT_GE(first.value, 3);  // never a standard descriptor's number
  EXPECT_EQ(files_.Size(static_cast<int>(first.value)).value, 0);
  // The null device takes all four bytes and discards them, so the count is that of a full write.
  EXPECT_EQ(files_.Write(static_cast<int>(first.value), Bytes("gone"), 4).value, 4);
  ASSERT_TRUE(files_.Close(static_cast<int>(first.value)).ok());
  const HostResult again = files_.Open("NUL", HostAccess::kRead);
  // A closed number is handed out again by the next open, so a caller that kept it after Close
  // would reach a different file.
  EXPECT_EQ(again.value, first.value);
  files_.Close(static_cast<int>(again.value));
}

// A failure carries Windows' own text, without its closing full stop and line end; a failure
// without a Windows code has a text of ours.
TEST_F(WindowsFileSystemTest, FailuresGiveTheTextWindowsHasForThem) {
  const HostResult missing = files_.Open(Path("NONE.DAT"), HostAccess::kRead);
  // The Windows code travels beside the portable error, and ErrorText() can draw its wording from
  // it.
  ASSERT_EQ(missing.native_error, ERROR_FILE_NOT_FOUND);
  const std::string text = missing.ErrorText();
  // The wording depends on the language of the system, so just its shape is checked.
  EXPECT_FALSE(text.empty());
  EXPECT_NE(text.back(), '.');
  EXPECT_EQ(text.find('\n'), std::string::npos);
  // Built from the portable error alone, with no Windows code to look up.
  EXPECT_EQ(HostFailure(HostError::kNoSpace).ErrorText(), "No space left on device");
}

TEST(WindowsErrorMapTest, MapsEachCodeOnceWithItsDeviceFault) {
  struct Case {
    uint32_t code;
    HostError error;
    // Tells a failure of the device from an ordinary refusal. A write-protected disk counts as a
    // device fault although its error is kReadOnly and not kDeviceFault, so the flag cannot be
    // derived from the error.
    bool fault;
    uint8_t device;
  };
  const Case cases[] = {
      {ERROR_FILE_NOT_FOUND, HostError::kNotFound, false, 0},
      {ERROR_PATH_NOT_FOUND, HostError::kNotFound, false, 0},
      {ERROR_ACCESS_DENIED, HostError::kAccessDenied, false, 0},
      {ERROR_SHARING_VIOLATION, HostError::kAccessDenied, false, 0},
      {ERROR_FILE_EXISTS, HostError::kExists, false, 0},
      {ERROR_ALREADY_EXISTS, HostError::kExists, false, 0},
      {ERROR_DISK_FULL, HostError::kNoSpace, false, 0},
      {ERROR_HANDLE_DISK_FULL, HostError::kNoSpace, false, 0},
      {ERROR_TOO_MANY_OPEN_FILES, HostError::kTooManyOpenFiles, false, 0},
      {ERROR_FILENAME_EXCED_RANGE, HostError::kNameTooLong, false, 0},
      {ERROR_DIR_NOT_EMPTY, HostError::kNotEmpty, false, 0},
      {ERROR_WRITE_PROTECT, HostError::kReadOnly, true, kDeviceWriteProtect},
      {ERROR_NOT_READY, HostError::kDeviceFault, true, kDeviceNotReady},
      {ERROR_CRC, HostError::kDeviceFault, true, kDeviceReadFault},
      {ERROR_WRITE_FAULT, HostError::kDeviceFault, true, kDeviceWriteFault},
      {ERROR_GEN_FAILURE, HostError::kDeviceFault, true, kDeviceGeneralFailure},
      {ERROR_INVALID_FUNCTION, HostError::kInvalidArgument, false, 0},
  };
  for (const Case& c : cases) {
    const MappedWindowsError mapped = MapWindowsError(c.code);
    EXPECT_EQ(mapped.error, c.error) << c.code;
    EXPECT_EQ(mapped.device_fault, c.fault) << c.code;
    // The device code has a meaning only together with a fault; the zeros in the other rows are
    // not compared.
    if (c.fault) {
      EXPECT_EQ(mapped.device_code, c.device) << c.code;
    }
  }
}

TEST(WindowsLongPathTest, NamesBecomeAbsoluteLongForms) {
  uint32_t error = 0;
  // Windows takes a path behind this prefix literally, so the slashes must be turned and the dots
  // settled beforehand: "." drops out, "y/.." cancels, and x\z.dat remains.
  EXPECT_EQ(WindowsLongPath("C:/x/./y/../z.dat", error), L"\\\\?\\C:\\x\\z.dat");
  // For a network share, the two leading backslashes give way to the prefix with UNC.
  EXPECT_EQ(WindowsLongPath("\\\\server\\share\\f", error), L"\\\\?\\UNC\\server\\share\\f");
  // A path that already has the prefix passes unchanged, even with its closing "..".
  EXPECT_EQ(WindowsLongPath("\\\\?\\C:\\as is\\..", error), L"\\\\?\\C:\\as is\\..");
  // The byte c3 opens a two-byte UTF-8 sequence that never ends. An empty result signals the
  // failure, and error holds the cause.
  EXPECT_TRUE(WindowsLongPath("\xc3", error).empty());
  EXPECT_EQ(error, static_cast<uint32_t>(ERROR_NO_UNICODE_TRANSLATION));
  // The way back restores the two backslashes of a share and leaves a drive path bare.
  EXPECT_EQ(WithoutLongPrefix(L"\\\\?\\UNC\\server\\share\\f"), "\\\\server\\share\\f");
  EXPECT_EQ(WithoutLongPrefix(L"\\\\?\\C:\\Grüße"), "C:\\Grüße");
}

}  // namespace
}  // namespace zonefix::platform

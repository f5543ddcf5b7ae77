#include "platform/console/posix_locale.h"

#include <iconv.h>
#include <langinfo.h>
#include <locale.h>

#include <cctype>
#include <memory>
#include <type_traits>

namespace zonefix::platform {

namespace {

// The character set of the POSIX locale.
constexpr char kPosixCharset[] = "ANSI_X3.4-1968";

// `text` in lower case without "-" and "_", so that "UTF-8", "utf8" and "Utf_8" compare equal.
std::string Folded(std::string_view text) {
  std::string folded(text);
  std::erase_if(folded, [](char c) { return c == '-' || c == '_'; });
  for (char& c : folded) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return folded;
}

// True when the locale name `name` says its character set is UTF-8 ("en_US.UTF-8@euro").
bool NamesUtf8(const std::string& name) {
  const std::size_t dot = name.find('.');
  if (dot == std::string::npos) return false;
  return Folded(name.substr(dot + 1, name.find('@', dot) - dot - 1)) == "utf8";
}

}  // namespace

std::string LocaleCharset(const Environment& environment) {
  std::string name = "C";
  for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const std::optional<std::string> value = environment.Get(variable);
    if (value && !value->empty()) {
      name = *value;
      break;
    }
  }
  const locale_t locale = newlocale(LC_CTYPE_MASK, name.c_str(), static_cast<locale_t>(0));
  if (locale == static_cast<locale_t>(0)) return NamesUtf8(name) ? "UTF-8" : kPosixCharset;
  std::string charset = nl_langinfo_l(CODESET, locale);
  freelocale(locale);
  return charset;
}

GlyphSet GlyphsInCharset(const std::string& charset) {
  if (Folded(charset) == "utf8") return GlyphSet();
  const iconv_t converter = iconv_open(charset.c_str(), "UTF-8");
  if (converter == reinterpret_cast<iconv_t>(-1)) {
    // ASCII, which every character set iconv might not know holds.
    return GlyphSet([](std::string_view utf8) -> std::optional<std::string> {
      if (utf8.size() == 1 && static_cast<unsigned char>(utf8[0]) < 0x80) return std::string(utf8);
      return std::nullopt;
    });
  }
  const std::unique_ptr<std::remove_pointer_t<iconv_t>, int (*)(iconv_t)> closer(converter,
                                                                                 iconv_close);
  // Glyph by glyph, the converter closing once all are made: a glyph's bytes in the character
  // set, or nothing where the set lacks it.
  return GlyphSet([converter](std::string_view utf8) -> std::optional<std::string> {
    iconv(converter, nullptr, nullptr, nullptr, nullptr);
    std::string in(utf8);
    char out[16];
    char* in_next = in.data();
    std::size_t in_left = in.size();
    char* out_next = out;
    std::size_t out_left = sizeof out;
    if (iconv(converter, &in_next, &in_left, &out_next, &out_left) ==
            static_cast<std::size_t>(-1) ||
        iconv(converter, nullptr, nullptr, &out_next, &out_left) == static_cast<std::size_t>(-1)) {
      return std::nullopt;
    }
    return std::string(out, static_cast<std::size_t>(out_next - out));
  });
}

}  // namespace zonefix::platform

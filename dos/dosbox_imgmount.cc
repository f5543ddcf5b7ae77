/*
 * Turns the words of one imgmount line into a drive letter with its image, or a note saying why
 * there is none. Options come out of the list first, so that the words left can be read by
 * position. Each refusal returns early with the letter still 0. A mapped request can carry a note
 * too, so test the letter, not the note.
 */
#include "dos/dosbox_imgmount.h"

#include <algorithm>

namespace zonefix::dos {

namespace {

// `text` with ASCII capitals made small.
std::string Lower(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

// Takes option `name` and the word after it out of `words`: its first appearance, with a
// value. The value, or `fallback` when the option is not there.
std::string Take(std::vector<std::string>& words, const std::string& name,
                 const std::string& fallback) {
  const auto at = std::find_if(words.begin(), words.end(),
                               [&](const std::string& word) { return Lower(word) == name; });
  // An option that ends the line has no value and stays as an ordinary word: "c a.img -t" keeps
  // three words, so the type is hdd and "-t" counts as a further image.
  if (at == words.end() || at + 1 == words.end()) return fallback;
  std::string value = Lower(*(at + 1));
  words.erase(at, at + 2);
  return value;
}

}  // namespace

ImgmountRequest ReadImgmount(std::vector<std::string> words) {
  ImgmountRequest request;
  const std::string type = Take(words, "-t", "hdd");
  const std::string file_system = Take(words, "-fs", "fat");
  // The value is dropped; the call keeps "-size" and its geometry from being read as letter and
  // image.
  Take(words, "-size", "");
  if (type == "iso" || type == "cdrom") {
    request.note = "imgmount skipped: a CD image holds no board zonefix can rewrite";
    return request;
  }
  if (type != "hdd" && type != "floppy") {
    request.note = "imgmount skipped: the emulator takes no type " + type;
    return request;
  }
  if (file_system != "fat") {
    request.note = "imgmount skipped: -fs " + file_system + " gives no drive letter";
    return request;
  }
  if (words.size() < 2) {
    request.note = "imgmount skipped: no drive letter and image";
    return request;
  }
  const std::string drive = Lower(words[0]);
  const bool letter = (drive.size() == 1 || (drive.size() == 2 && drive[1] == ':')) &&
                      drive[0] >= 'a' && drive[0] <= 'z';
  if (!letter) {
    request.note = "imgmount skipped: " + words[0] + " is not a drive letter";
    return request;
  }
  request.letter = static_cast<char>(drive[0] - 'a' + 'A');
  request.image = words[1];
  if (words.size() > 2) {
    request.note = "imgmount " + std::string(1, request.letter) +
                   ": only the first image is read; the others are for swapping disks";
  }
  return request;
}

}  // namespace zonefix::dos

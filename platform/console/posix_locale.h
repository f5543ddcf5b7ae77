// The character set of the process's locale, and the screen's glyphs in it.
#pragma once

#include <string>

#include "platform/console/cp437.h"
#include "platform/files/environment.h"

namespace zonefix::platform {

// The character set of the locale that `environment` names for character types (LC_ALL, else
// LC_CTYPE, else LANG, the first that is set and not empty; none: the POSIX locale), as the C
// library names it: "UTF-8", "ANSI_X3.4-1968", "ISO-8859-1". A locale that is not installed
// counts as UTF-8 where its name says so ("xx_YY.UTF-8", "C.utf8"), else as the POSIX one.
std::string LocaleCharset(const Environment& environment);

// The screen's glyphs as an output in `charset`, an iconv name, shows them: UTF-8's own for
// UTF-8; for a set iconv does not know, those of ASCII.
GlyphSet GlyphsInCharset(const std::string& charset);

}  // namespace zonefix::platform

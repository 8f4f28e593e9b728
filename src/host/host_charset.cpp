/*
 * Answers from a short-lived locale object, by comparing its codeset name exactly.
 */
#include "host/host_charset.h"

#include <langinfo.h>
#include <locale.h>

#include <string_view>

namespace morv {

bool hostCharsetIsUtf8() {
  const locale_t locale = ::newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(nullptr));
  if (locale == static_cast<locale_t>(nullptr)) return false;
  const char* codeset = ::nl_langinfo_l(CODESET, locale);
  // Compared before freelocale, because the codeset text may not outlive the locale.
  const bool utf8 = codeset != nullptr && std::string_view(codeset) == "UTF-8";
  ::freelocale(locale);
  return utf8;
}

}  // namespace morv

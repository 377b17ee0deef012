/*
 * Derives the Boolean words and the decimal separator from two locale names. Each name is cut to
 * its language code and looked up in fixed tables. fromEnvironment picks the two names from the
 * environment.
 */
#include "linux/desktop/EnvironmentLocale.h"

#include <cstdlib>

namespace qb::desktop {
namespace {

struct BoolWords {
  const char* language;
  const char* trueWord;
  const char* falseWord;
};

// The words Office writes for a Boolean under these interface languages.
constexpr BoolWords kBoolWords[] = {
    {"de", "Wahr", "Falsch"}, {"fr", "Vrai", "Faux"},   {"es", "Verdadero", "Falso"},
    {"it", "Vero", "Falso"},  {"nl", "Waar", "Onwaar"}, {"pt", "Verdadeiro", "Falso"},
};

// Languages that write numbers with a decimal comma.
constexpr const char* kCommaLanguages[] = {"de", "fr", "es", "it", "nl", "pt", "ru", "pl", "cs",
                                           "sk", "sv", "da", "nb", "nn", "fi", "tr", "hu", "el"};

std::string languageOf(const std::string& locale) {
  // Cuts at the first '_', '.' or '@': "de_DE.UTF-8" gives "de", while "C" and "" stay as they
  // are.
  return locale.substr(0, locale.find_first_of("_.@"));
}

std::string firstSet(std::initializer_list<const char*> names) {
  for (const char* name : names) {
    const char* value = std::getenv(name);
    // A variable set to "" counts as unset, so the search goes on to the next name.
    if (value && *value) return value;
  }
  return "";
}

}  // namespace

EnvironmentLocale::EnvironmentLocale(const std::string& messages, const std::string& numeric)
    : true_("True"), false_("False"), decimal_(".") {
  const std::string language = languageOf(messages);
  for (const BoolWords& words : kBoolWords) {
    if (language == words.language) {
      true_ = words.trueWord;
      false_ = words.falseWord;
    }
  }
  // Numbers are judged on their own. LC_MESSAGES=en_US with LC_NUMERIC=de_DE gives "True"/"False"
  // with ",".
  const std::string numberLanguage = languageOf(numeric);
  for (const char* comma : kCommaLanguages) {
    if (numberLanguage == comma) decimal_ = ",";
  }
}

EnvironmentLocale EnvironmentLocale::fromEnvironment() {
  return EnvironmentLocale(firstSet({"LC_ALL", "LC_MESSAGES", "LANG"}),
                           firstSet({"LC_ALL", "LC_NUMERIC", "LANG"}));
}

}  // namespace qb::desktop

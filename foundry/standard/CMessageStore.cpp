//===- CMessageStore.cpp - Message catalogue loaded from locale files -----===//
#include "standard/CMessageStore.h"

#include "standard/CMessage.h"
#include "standard/CStringMap.h"
#include "standard/CThrowSite.h"
#include "standard/tern_text.h"

namespace tern {

CMessageStore::CMessageStore() = default;

CMessageStore::~CMessageStore() = default;

void CMessageStore::setLocales(std::string locales) {
  bool first = true;
  std::string name;
  while (next_token(locales, ',', name)) {
    strip_leading_any(name, " \t");
    strip_trailing_any(name, " \t");
    locales_.insert(name);
    if (first)
      defaultLocale_ = name;
    first = false;
  }
}

void CMessageStore::translate(CMessage& message, const std::string& locale) const {
  const CMessageRecord* record = _find(message.format());
  if (record == nullptr) {
    // The format is left as it is, so an unknown message is still rendered in the text it was
    // built with.
    message.setId(-1);
    return;
  }
  message.setId(record->getId());
  const std::string text = record->getText(locale);
  // getText gives "" when the record has neither this locale nor "en_US"; the format is then kept
  // instead of blanking the message.
  if (!text.empty())
    message.setFormat(text);
}

void CMessageStore::translate(std::string& text, const std::string& locale) const {
  const CMessageRecord* record = _find(text);
  if (record == nullptr)
    return;
  const std::string translated = record->getText(locale);
  if (!translated.empty())
    text = translated;
}

void CMessageStore::_processRecord(const std::string& record, uint32_t line) {
  CStringMap entries(record, "\n", 0, false);
  CMessageRecord message;
  message.setId(entries.getLong("id", -1));
  // Dropped so the loop below never stores them as locale texts, which with "*" it would.
  entries.erase("id");
  entries.erase("description");

  // lower_bound, not find: a repeated "en_US" keys the record by its first.
  const auto english = entries.lower_bound("en_US");
  if (english == entries.end() || english->first != "en_US") {
    TERN_THROW_SITE("standard", "CMessageStore::_processRecord")
        .message("Invalid record at line %1 in message locale file.", line)
        .reason("Missing key 'en_US'.")
        .raise();
  }
  // With "*", every key left in the record is kept as a text, whatever the set's other names are.
  const bool everyLocale = locales_.count("*") != 0;
  for (const auto& entry : entries)
    if (everyLocale || locales_.count(entry.first) != 0)
      message.setText(entry.first, entry.second);
  // Keyed by the English text: a later record with the same "en_US" replaces the earlier one
  // whole, number and texts.
  catalogue_[english->second] = message;
}

const CMessageRecord* CMessageStore::_find(const std::string& english) const {
  const auto found = catalogue_.find(english);
  return found != catalogue_.end() ? &found->second : nullptr;
}

} // namespace tern

//===- CMessageStore.h - Message catalogue loaded from locale files -------===//
//
// Loads message locale files (records of key=value lines, read by
// CFileReader) into a catalogue keyed by each message's English text, and
// translates messages and plain texts into a locale:
//
//   # a comment
//   id=1001
//   description=ignored
//   en_US=Cannot open file '%1'.
//   de_DE=Datei '%1' kann nicht geöffnet werden.
//
// "en_US" must be exactly the format the program builds the message with.
// Only the texts of the locales set with setLocales before loading are kept
// ("*" keeps every one). An exception renders its text through translate
// when given a store (CException::text).
//
//   CMessageStore store;
//   store.setLocales("de_DE");
//   store.execute("/usr/share/app", "messages.txt");
//   std::string text = e.text(&store, "de_DE");
//
//===----------------------------------------------------------------------===//
#ifndef FOUNDRY_STANDARD_CMESSAGESTORE_H
#define FOUNDRY_STANDARD_CMESSAGESTORE_H

#include "standard/CFileReader.h"
#include "standard/CMessageRecord.h"

#include <map>
#include <set>
#include <string>

namespace tern {

class CMessage;

class CMessageStore : public CFileReader {
public:
  /// No locales, default locale "en_US", an empty catalogue.
  CMessageStore();
  ~CMessageStore() override;

  /// Adds the comma-separated locale names, each without blanks and tabs at
  /// either end; the first becomes the default locale, even an empty one.
  /// An empty text changes nothing. Records loaded earlier keep only the
  /// locales of their time.
  void setLocales(std::string locales);
  const std::set<std::string>& locales() const { return locales_; }
  const std::string& defaultLocale() const { return defaultLocale_; }

  /// Looks the message's format up: not found, its number becomes -1;
  /// found, the number becomes the record's and a non-empty text of the
  /// record for `locale` (see CMessageRecord::getText) replaces the format.
  /// Virtual so that a program may answer from a catalogue of its own.
  virtual void translate(CMessage& message, const std::string& locale) const;
  /// The same lookup for a plain text, which a non-empty translation
  /// replaces.
  void translate(std::string& text, const std::string& locale) const;

protected:
  /// Reads a record's key=value lines into a catalogue entry; a record
  /// without "en_US" throws, as does an "id" that is no number.
  void _processRecord(const std::string& record, uint32_t line) override;

private:
  const CMessageRecord* _find(const std::string& english) const;

  std::set<std::string> locales_;
  std::string defaultLocale_ = "en_US";
  std::map<std::string, CMessageRecord> catalogue_;
};

} // namespace tern

#endif

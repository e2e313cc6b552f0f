//===- CMessageStoreTest.cpp - Message catalogue from locale files --------===//
#include "standard/CMessageStore.h"

#include "standard/CException.h"
#include "standard/CMessage.h"
#include "standard/CMessageRecord.h"
#include "standard/CNumberConversionException.h"
#include "standard/CThrowSite.h"

#include "support/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <string>

using tern::CException;
using tern::CMessage;
using tern::CMessageRecord;
using tern::CMessageStore;

namespace {

// Blank lines separate records, and a line whose first non-blank character is '#' is a comment.
// The first record has an id and three translations. The second has no id and two fr_FR lines. The
// third gives de_DE an empty text.
const char* const kMessages = "# messages of the test\n"
                              "id=1001\n"
                              "description=a file is missing\n"
                              "en_US=Cannot open file '%1'.\n"
                              "de_DE=Datei '%1' fehlt.\n"
                              "it_IT=File '%1' mancante.\n"
                              "\n"
                              "en_US=Cannot read.\n"
                              "  # an indented comment inside the record\n"
                              "fr_FR=Lecture impossible.\n"
                              "fr_FR=Impossible de lire.\n"
                              "\n"
                              "id=7\n"
                              "en_US=Empty in German.\n"
                              "de_DE=\n";

// Each test gets a fresh temporary directory that holds messages.txt. dir_ is declared after temp_
// because members are initialized in declaration order, and dir_ reads temp_.path().
class CMessageStoreTest : public ::testing::Test {
protected:
  void SetUp() override { write("messages.txt", kMessages); }
  void write(const std::string& name, const std::string& content) const {
    temp_.write(name, content);
  }

  tern::test::TemporaryDirectory temp_{"CMessageStoreTest"};
  const std::string dir_ = temp_.path();
};

// One lookup: the text to translate, the target locale, the id translate must leave in the
// message, and the expected text.
struct Translation {
  std::string format;
  std::string locale;
  int32_t id;
  std::string result;
};

// The id is set to 55 first, so the -1 rows show that translate overwrites it even when nothing
// matches. The same row then goes through the plain-string overload.
void expectTranslations(const CMessageStore& store, std::initializer_list<Translation> rows) {
  for (const Translation& row : rows) {
    SCOPED_TRACE(row.format + " into " + row.locale);
    CMessage message(row.format);
    message.setId(55);
    store.translate(message, row.locale);
    EXPECT_EQ(message.id(), row.id);
    EXPECT_EQ(message.format(), row.result);

    std::string text = row.format;
    store.translate(text, row.locale);
    EXPECT_EQ(text, row.result);
  }
}

} // namespace

// Records are keyed by their en_US text. Only the texts of the chosen locales are kept, so
// unchosen locales fall back to the key itself.
TEST_F(CMessageStoreTest, KeepsOnlyTheTextsOfTheChosenLocales) {
  CMessageStore store;
  store.setLocales("de_DE, fr_FR");
  store.execute(dir_, "messages.txt");
  // clang-format off
  expectTranslations(store, {
      {"Cannot open file '%1'.", "de_DE", 1001, "Datei '%1' fehlt."},
      // it_IT was not chosen and en_US was not kept: the message stays.
      {"Cannot open file '%1'.", "it_IT", 1001, "Cannot open file '%1'."},
      {"Cannot read.", "fr_FR", -1, "Impossible de lire."}, // the last text of a locale wins
      {"Cannot read.", "de_DE", -1, "Cannot read."},
      {"Empty in German.", "de_DE", 7, "Empty in German."}, // an empty text translates nothing
      {"Not in the catalogue.", "de_DE", -1, "Not in the catalogue."},
      {"cannot read.", "fr_FR", -1, "cannot read."}, // the lookup is exact
  });
  // clang-format on
}

// Without any chosen locales, records still give their ids, but no text changes.
TEST_F(CMessageStoreTest, WithoutLocalesOnlyNumbersAreSet) {
  CMessageStore store;
  store.execute(dir_, "messages.txt");
  // clang-format off
  expectTranslations(store, {
      {"Cannot open file '%1'.", "de_DE", 1001, "Cannot open file '%1'."},
      {"Empty in German.", "de_DE", 7, "Empty in German."},
  });
  // clang-format on
}

// "*" keeps every locale, en_US included. An unknown locale such as xx_XX leaves the English text.
TEST_F(CMessageStoreTest, AStarKeepsEveryLocaleEnglishIncluded) {
  CMessageStore store;
  store.setLocales("*");
  store.execute(dir_, "messages.txt");
  // clang-format off
  expectTranslations(store, {
      {"Cannot open file '%1'.", "it_IT", 1001, "File '%1' mancante."},
      {"Cannot open file '%1'.", "xx_XX", 1001, "Cannot open file '%1'."},
      {"Empty in German.", "de_DE", 7, "Empty in German."},
  });
  // clang-format on
}

// text(&store, locale) translates the message and the reason separately, then joins them as
// "message (reason)". text() alone gives the English form.
TEST_F(CMessageStoreTest, ExceptionsRenderThroughTheStore) {
  CMessageStore store;
  store.setLocales("de_DE");
  write("more.txt", "en_US=Cannot open file '%1'.\nde_DE=Datei '%1' fehlt.\n\n"
                    "en_US=Gone.\nde_DE=Weg.\n");
  store.execute(dir_, "more.txt");
  CException e;
  try {
    TERN_STATIC_THROW_SITE("standard", "test")
        .message("Cannot open file '%1'.", "a.txt")
        .reason("Gone.")
        .raise();
  } catch (const CException& caught) {
    e = caught;
  }
  EXPECT_EQ(e.text(&store, "de_DE"), "Datei 'a.txt' fehlt. (Weg.)");
  EXPECT_EQ(e.text(), "Cannot open file 'a.txt'. (Gone.)");
}

// The second file's record for "Hello." replaces the first record whole, so the fr_FR text is
// lost. A second en_US line in one record adds no lookup key.
TEST_F(CMessageStoreTest, LaterRecordsReplaceEarlierOnesWhole) {
  write("first.txt", "id=1\nen_US=Hello.\nde_DE=Hallo.\nfr_FR=Salut.\n");
  write("second.txt", "id=2\nen_US=Hello.\nen_US=Ignored second key.\nde_DE=Servus.\n");
  CMessageStore store;
  store.setLocales("de_DE,fr_FR");
  store.execute(dir_, "first.txt");
  store.execute(dir_, "second.txt");
  // clang-format off
  expectTranslations(store, {
      {"Hello.", "de_DE", 2, "Servus."},
      {"Hello.", "fr_FR", 2, "Hello."}, // the French text went with the old record
      {"Ignored second key.", "de_DE", -1, "Ignored second key."},
  });
  // clang-format on
}

TEST_F(CMessageStoreTest, BadRecordsEndLoadingAndKeepWhatCameBefore) {
  write("missing.txt", "id=1\nen_US=Kept.\n\nid=2\nde_DE=Ohne Englisch.\n\nen_US=Never read.\n");
  CMessageStore store;
  store.setLocales("*");
  try {
    store.execute(dir_, "missing.txt");
    FAIL() << "no exception thrown";
  } catch (const CException& caught) {
    CException e(caught);
    EXPECT_EQ(e.text(), "Invalid record at line 6 in message locale file. (Missing key 'en_US'.)");
    EXPECT_EQ(e.function(), "CMessageStore::_processRecord");
    EXPECT_EQ(e.className(), "tern::CMessageStore*");
    EXPECT_EQ(e.errorCode(), 0);
  }
  // clang-format off
  expectTranslations(store, {
      {"Kept.", "en_US", 1, "Kept."},
      {"Never read.", "en_US", -1, "Never read."},
  });
  // clang-format on

  // The edge from the other side: a record ending at line 2, then line 3.
  write("short.txt", "x=1\ny=2\n\n");
  try {
    store.execute(dir_, "short.txt");
    FAIL() << "no exception thrown";
  } catch (const CException& caught) {
    EXPECT_EQ(CException(caught).text(),
              "Invalid record at line 3 in message locale file. (Missing key 'en_US'.)");
  }

  write("badid.txt", "id=12x\nen_US=Bad id.\n");
  // The id "12x" fails number conversion, so the record is not stored.
  EXPECT_THROW(store.execute(dir_, "badid.txt"), tern::CNumberConversionException);
  expectTranslations(store, {{"Bad id.", "en_US", -1, "Bad id."}});

  // An empty id is no id.
  write("emptyid.txt", "id=\nen_US=No id.\n");
  // An empty id loads without error and leaves the record with id -1.
  store.execute(dir_, "emptyid.txt");
  expectTranslations(store, {{"No id.", "en_US", -1, "No id."}});
}

// Names are split at commas and trimmed of blanks and tabs. Empty names are kept, and duplicates
// collapse in the set. The default locale is the first name of the latest call; with an empty text
// it stays en_US.
TEST(CMessageStoreLocalesTest, SplitsAtCommasAndTrims) {
  struct Row {
    const char* text;
    std::set<std::string> locales;
    std::string defaultLocale;
  };
  const Row rows[] = {
      {"", {}, "en_US"},
      {"de_DE", {"de_DE"}, "de_DE"},
      {" de_DE ,\tfr_FR\t", {"de_DE", "fr_FR"}, "de_DE"},
      {" , de_DE", {"", "de_DE"}, ""},
      {"fr_FR,fr_FR", {"fr_FR"}, "fr_FR"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    CMessageStore store;
    store.setLocales(row.text);
    EXPECT_EQ(store.locales(), row.locales);
    EXPECT_EQ(store.defaultLocale(), row.defaultLocale);
  }

  // Names add up; the set is never cleared.
  CMessageStore store;
  store.setLocales("de_DE");
  store.setLocales("it_IT");
  EXPECT_EQ(store.locales(), (std::set<std::string>{"de_DE", "it_IT"}));
  EXPECT_EQ(store.defaultLocale(), "it_IT");
}

// A record has id -1 until one is set. A locale it lacks falls back to en_US, then to "". setText
// replaces an earlier text for the same locale.
TEST(CMessageRecordTest, FallsBackToEnglishThenToNothing) {
  CMessageRecord record;
  EXPECT_EQ(record.getId(), -1);
  EXPECT_EQ(record.getText("de_DE"), "");
  record.setText("en_US", "Hello.");
  record.setText("fr_FR", "");
  EXPECT_EQ(record.getText("de_DE"), "Hello.");
  EXPECT_EQ(record.getText("fr_FR"), ""); // an empty text of its own counts
  record.setText("de_DE", "Hallo.");
  record.setText("de_DE", "Servus.");
  EXPECT_EQ(record.getText("de_DE"), "Servus.");
}

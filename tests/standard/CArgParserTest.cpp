//===- CArgParserTest.cpp - Command-line parser tests ---------------------===//
#include "standard/CArgParser.h"

#include "standard/CException.h"
#include "support/ExceptionCapture.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

using tern::CArgParser;
using tern::CException;
using tern::test::thrownBy;
using tern::test::thrownText;

namespace {

using Entries = std::vector<std::pair<std::string, std::string>>;

// The console tool's options, registered in the tool's order.
void registerToolOptions(CArgParser& parser) {
  parser.addParam("The timeout value for connecting to the service", "timeout", 't',
                  CArgParser::ARG_REQUIRED, 0);
  parser.addParam("Show help information", "help", 'h', CArgParser::ARG_OPTIONAL, -1);
  parser.addParam("When defined, does not print the server's login header", "noheader",
                  CArgParser::ARG_NONE, -1);
  parser.addParam("A command to be executed", "execute", 'e', CArgParser::ARG_REQUIRED, -1);
  parser.addParam("Use a non-standard port for querying the server", "port",
                  CArgParser::ARG_REQUIRED, -1);
  parser.addParam("Skip querying the server and connect directly to the TCP listener", "direct",
                  'd', CArgParser::ARG_REQUIRED, -1);
  parser.addParam("The server to connect to", "server", CArgParser::ARG_REQUIRED, 0);
  parser.addParam("The user name to use for login", "user", 'u', CArgParser::ARG_REQUIRED, -1);
  parser.addParam("The password to use for login", "pass", 'p', CArgParser::ARG_REQUIRED, -1);
  parser.addParam("Read commands from input file", "file", 'f', CArgParser::ARG_REQUIRED, -1);
  parser.addParam("Show input/response on error", "debug", CArgParser::ARG_NONE, -1);
}

// Parses `args` behind a program name; returns the exception's text, or ""
// when the parse succeeded.
std::string parseArgs(CArgParser& parser, const std::vector<std::string>& args) {
  std::vector<const char*> argv{"dhcprc"};
  for (const std::string& arg : args)
    argv.push_back(arg.c_str());
  argv.push_back(nullptr);
  return thrownText([&] { parser.parse(static_cast<int32_t>(args.size() + 1), argv.data()); });
}

Entries entriesOf(const CArgParser& parser) { return Entries(parser.begin(), parser.end()); }

std::string joined(const std::vector<std::string>& args) {
  std::string text;
  for (const std::string& arg : args)
    text += "[" + arg + "] ";
  return text;
}

// One value's source, named after its option, as a failed row prints it.
struct Source {
  std::string name;
  int32_t index;
  std::size_t offset;

  bool operator==(const Source& other) const {
    return name == other.name && index == other.index && offset == other.offset;
  }
  friend void PrintTo(const Source& source, std::ostream* out) {
    *out << source.name << "@" << source.index << "+" << source.offset;
  }
};

} // namespace

// Each row is parsed by a fresh parser holding the tool's options. Entries
// are listed in the map's order: keys case-insensitively, then insertion
// order. A failing row also shows what the elements before the failure left.
TEST(CArgParserTest, ParsesToolCommandLines) {
  const std::string kError = "Error parsing command line arguments. ";
  struct Row {
    std::vector<std::string> args;
    Entries expected;
    std::string error;
  };
  const Row rows[] = {
      {{}, {}, ""},
      // The '=' form: the value may be empty and keeps later '=' signs.
      {{"--port=70"}, {{"port", "70"}}, ""},
      {{"--port="}, {{"port", ""}}, ""},
      {{"--execute=a=b"}, {{"execute", "a=b"}}, ""},
      {{"-t=5"}, {{"timeout", "5"}}, ""},
      // Repeated options keep command-line order; the '=' form replaces the
      // first stored value only.
      {{"-e", "a", "-e", "b"}, {{"execute", "a"}, {"execute", "b"}}, ""},
      {{"-e", "a", "-e", "b", "--execute=c"}, {{"execute", "c"}, {"execute", "b"}}, ""},
      {{"--port=70", "--port", "80"}, {{"port", "70"}, {"port", "80"}}, ""},
      // Only the first character after a single dash counts; the value is
      // always the next element, whatever it holds.
      {{"-p5", "x"}, {{"pass", "x"}}, ""},
      {{"-u", "-p"}, {{"user", "-p"}}, ""},
      {{"-e", "--port=1"}, {{"execute", "--port=1"}}, ""},
      // Flags store the empty value once per occurrence.
      {{"--debug", "--debug"}, {{"debug", ""}, {"debug", ""}}, ""},
      {{"--noheader=1"}, {}, kError + "(Parameter '--noheader' does not accept arguments.)"},
      {{"--debug=", "x"}, {}, kError + "(Parameter '--debug' does not accept arguments.)"},
      // An optional value is taken when an element follows.
      {{"--help"}, {{"help", ""}}, ""},
      {{"-h", "x"}, {{"help", "x"}}, ""},
      {{"--help", "--port"}, {{"help", "--port"}}, ""},
      // A required value missing at the end; earlier values stay.
      {{"-e"}, {}, kError + "(Missing argument for parameter '-e'.)"},
      {{"-u", "me", "--port"},
       {{"user", "me"}},
       kError + "(Missing argument for parameter '--port'.)"},
      // Bare arguments: server and timeout share position 0, server is first
      // in name order; nothing takes position 1.
      {{"host"}, {{"server", "host"}}, ""},
      {{"a", "b"}, {{"server", "a"}}, kError + "(Unrecognized parameter 'b'.)"},
      {{"a", "b=1"}, {{"server", "a"}}, kError + "(Unrecognized parameter 'b'.)"},
      {{"host=1"}, {{"server", "host=1"}}, ""},
      {{"=x"}, {{"server", "=x"}}, ""},
      {{"--nothing=1"}, {{"server", "--nothing=1"}}, ""},
      // Elements that name nothing are bare arguments.
      {{"-"}, {{"server", "-"}}, ""},
      {{"--"}, {{"server", "--"}}, ""},
      {{"--=x"}, {{"server", "--=x"}}, ""},
      {{""}, {{"server", ""}}, ""},
      {{"-T"}, {{"server", "-T"}}, ""},
      {{"- x"}, {{"server", "- x"}}, ""},
      {{"--Port", "x"}, {{"server", "--Port"}}, kError + "(Unrecognized parameter 'x'.)"},
      // Naming a positional parameter uses up its bare position.
      {{"--server", "h", "x"}, {{"server", "h"}}, kError + "(Unrecognized parameter 'x'.)"},
      {{"-t", "5", "host"}, {{"timeout", "5"}}, kError + "(Unrecognized parameter 'host'.)"},
      {{"-t=5", "host"}, {{"timeout", "5"}}, kError + "(Unrecognized parameter 'host'.)"},
      {{"-d", "10.0.0.1:5000", "host"}, {{"direct", "10.0.0.1:5000"}, {"server", "host"}}, ""},
      // A full command line.
      {{"srv1", "-u", "admin", "--pass=secret", "-e", "show", "--debug"},
       {{"debug", ""},
        {"execute", "show"},
        {"pass", "secret"},
        {"server", "srv1"},
        {"user", "admin"}},
       ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(joined(row.args));
    CArgParser parser;
    registerToolOptions(parser);
    EXPECT_EQ(parseArgs(parser, row.args), row.error);
    EXPECT_EQ(entriesOf(parser), row.expected);
  }
}

// Where each value was read, per option: what a caller overwrites to hide a
// value in the process's argv. Indices count the program name as 0.
TEST(CArgParserTest, RecordsTheElementEachValueWasReadFrom) {
  struct Row {
    std::vector<std::string> args;
    std::vector<Source> expected; // in the order of kNames, then argv order
    std::string error;
  };
  static const char* const kNames[] = {"timeout", "help", "noheader", "execute", "port", "direct",
                                       "server",  "user", "pass",     "file",    "debug"};
  const std::string kError = "Error parsing command line arguments. ";
  const Row rows[] = {
      {{"-p", "X"}, {{"pass", 2, 0}}, ""},
      {{"--pass", "X"}, {{"pass", 2, 0}}, ""},
      {{"--pass=X"}, {{"pass", 1, 7}}, ""},
      {{"--pass="}, {{"pass", 1, 7}}, ""},
      {{"-p=X"}, {{"pass", 1, 3}}, ""},
      {{"-px", "X", "-p", "Y"}, {{"pass", 2, 0}, {"pass", 4, 0}}, ""},
      // The value that '=' replaced keeps its source.
      {{"-p", "a", "--pass=b"}, {{"pass", 2, 0}, {"pass", 3, 7}}, ""},
      {{"-e", "a", "-e", "b", "--execute=c"},
       {{"execute", 2, 0}, {"execute", 4, 0}, {"execute", 5, 10}},
       ""},
      // A value is the next element whatever it holds: no "pass" here.
      {{"-e", "-p"}, {{"execute", 2, 0}}, ""},
      {{"-p", "--user"}, {{"pass", 2, 0}}, ""},
      {{"-u", "-p", "X"}, {{"server", 3, 0}, {"user", 2, 0}}, ""},
      // A bare value is the whole element, '=' or not.
      {{"host=1", "-u", "me"}, {{"server", 1, 0}, {"user", 3, 0}}, ""},
      // Flags and an optional value named last come from no element.
      {{"--debug", "--noheader", "--help"}, {}, ""},
      {{"-h", "x"}, {{"help", 2, 0}}, ""},
      // A failed parse keeps the sources of the values it stored.
      {{"-u", "me", "-p"}, {{"user", 2, 0}}, kError + "(Missing argument for parameter '-p'.)"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(joined(row.args));
    CArgParser parser;
    registerToolOptions(parser);
    EXPECT_EQ(parseArgs(parser, row.args), row.error);
    std::vector<Source> found;
    for (const char* name : kNames) {
      for (const CArgParser::ValueSource& source : parser.valueSources(name))
        found.push_back({name, source.index, source.offset});
    }
    EXPECT_EQ(found, row.expected);
  }

  // Looked up like the values, whatever the case.
  CArgParser parser;
  registerToolOptions(parser);
  EXPECT_EQ(parseArgs(parser, {"--pass=X"}), "");
  ASSERT_EQ(parser.valueSources("PASS").size(), 1U);
  EXPECT_EQ(parser.valueSources("PASS")[0].offset, 7U);
}

TEST(CArgParserTest, ParseAddsToWhatTheMapHolds) {
  CArgParser parser;
  registerToolOptions(parser);
  parser["app_name"] = "Corvid DHCP";

  const char* const programOnly[] = {"dhcprc", nullptr};
  parser.parse(1, programOnly);
  parser.parse(0, programOnly);
  EXPECT_EQ(entriesOf(parser), (Entries{{"app_name", "Corvid DHCP"}}));

  // A second parse clears nothing; its bare counter starts again at 0.
  EXPECT_EQ(parseArgs(parser, {"-e", "one", "hostA"}), "");
  EXPECT_EQ(parseArgs(parser, {"-e", "two", "hostB"}), "");
  EXPECT_EQ(entriesOf(parser), (Entries{{"app_name", "Corvid DHCP"},
                                        {"execute", "one"},
                                        {"execute", "two"},
                                        {"server", "hostA"},
                                        {"server", "hostB"}}));
}

TEST(CArgParserTest, ValueReplacedWithEqualsIsOverwritten) {
  CArgParser parser;
  registerToolOptions(parser);
  const std::string first(40, 'k');
  ASSERT_EQ(parseArgs(parser, {"-p", first, "--pass=b"}), "");
  const std::string& stored = parser.get("pass");
  ASSERT_EQ(stored, "b");
  // A replacement that fits lies in the first value's storage; nothing of
  // that value is left behind it.
  EXPECT_EQ(std::string(stored.data(), stored.capacity()).find('k'), std::string::npos);
}

TEST(CArgParserTest, ValuesAreReadCaseInsensitively) {
  CArgParser parser;
  registerToolOptions(parser);
  EXPECT_EQ(parseArgs(parser, {"--port", "70"}), "");
  EXPECT_TRUE(parser.exists("PORT"));
  EXPECT_EQ(parser.get("Port"), "70");
  // A value written under another case lands on the same entry.
  parser["PORT"] = "69";
  EXPECT_EQ(entriesOf(parser), (Entries{{"port", "69"}}));
}

TEST(CArgParserTest, ParseFailureDescribesTheThrowSite) {
  CArgParser parser;
  registerToolOptions(parser);
  const char* const argv[] = {"dhcprc", "-e", nullptr};
  CException e = thrownBy([&] { parser.parse(2, argv); });
  EXPECT_EQ(e.text(), "Error parsing command line arguments. "
                      "(Missing argument for parameter '-e'.)");
  EXPECT_EQ(e.className(), "tern::CArgParser*");
  EXPECT_EQ(e.file(), "foundry/standard/CArgParser.cpp");
  EXPECT_EQ(e.function(), "CArgParser::parse");
  EXPECT_EQ(e.module(), "standard");
  EXPECT_EQ(e.errorCode(), 0);
  EXPECT_EQ(e.severity(), CException::SEVERITY_ERROR);
  EXPECT_EQ(e.object(), static_cast<void*>(&parser));
}

TEST(CArgParserTest, RegistrationRules) {
  CArgParser parser;
  parser.addParam("Port", "port", 'p', CArgParser::ARG_REQUIRED, -1);
  // A second registration of a name changes nothing.
  parser.addParam("Other", "port", 'q', CArgParser::ARG_NONE, -1);
  // A flag cannot take a bare position.
  CException e =
      thrownBy([&] { parser.addParam("Verbose", "verbose", 'v', CArgParser::ARG_NONE, 0); });
  EXPECT_EQ(e.text(),
            "Cannot register parameter 'verbose'. (Parameter has contradictory properties.)");
  EXPECT_EQ(e.function(), "CArgParser::addParam");
  EXPECT_EQ(parser.usage(),
            "--port, -p          Port                                              \n");
  EXPECT_EQ(parseArgs(parser, {"-v"}), "Error parsing command line arguments. "
                                       "(Unrecognized parameter '-v'.)");
  EXPECT_EQ(parseArgs(parser, {"-q"}), "Error parsing command line arguments. "
                                       "(Unrecognized parameter '-q'.)");
  EXPECT_EQ(parseArgs(parser, {"--port"}), "Error parsing command line arguments. "
                                           "(Missing argument for parameter '--port'.)");

  // Flags without a position and value-taking kinds at any position are fine.
  CArgParser accepted;
  accepted.addParam("", "flag", CArgParser::ARG_NONE, -1);
  accepted.addParam("", "first", CArgParser::ARG_REQUIRED, 0);
  accepted.addParam("", "second", CArgParser::ARG_OPTIONAL, 1);
  EXPECT_EQ(parseArgs(accepted, {"a", "b", "--flag"}), "");
  EXPECT_EQ(entriesOf(accepted), (Entries{{"first", "a"}, {"flag", ""}, {"second", "b"}}));
}

TEST(CArgParserTest, RepeatedLetterFindsFirstNameInByteOrder) {
  CArgParser parser;
  parser.addParam("", "beta", 'x', CArgParser::ARG_REQUIRED, -1);
  parser.addParam("", "alpha", 'x', CArgParser::ARG_REQUIRED, -1);
  parser.addParam("", "Zulu", 'z', CArgParser::ARG_NONE, -1);
  EXPECT_EQ(parseArgs(parser, {"-x", "1", "--beta", "2", "-z"}), "");
  EXPECT_EQ(entriesOf(parser), (Entries{{"alpha", "1"}, {"beta", "2"}, {"Zulu", ""}}));
  // Long names match case-sensitively although the map's keys do not.
  EXPECT_EQ(parseArgs(parser, {"--zulu"}), "Error parsing command line arguments. "
                                           "(Unrecognized parameter '--zulu'.)");
}

TEST(CArgParserTest, UsageListsToolOptionsInNameOrder) {
  CArgParser parser;
  registerToolOptions(parser);
  EXPECT_EQ(
      parser.usage(),
      "--debug             Show input/response on error                      \n"
      "--direct, -d        Skip querying the server and connect directly to the TCP listener\n"
      "--execute, -e       A command to be executed                          \n"
      "--file, -f          Read commands from input file                     \n"
      "--help, -h          Show help information                             \n"
      "--noheader          When defined, does not print the server's login header\n"
      "--pass, -p          The password to use for login                     \n"
      "--port              Use a non-standard port for querying the server   \n"
      "--server            The server to connect to                          \n"
      "--timeout, -t       The timeout value for connecting to the service   \n"
      "--user, -u          The user name to use for login                    \n");
}

TEST(CArgParserTest, UsageColumnsAreNotCut) {
  CArgParser parser;
  EXPECT_EQ(parser.usage(), "");
  parser.addParam("d", "abcdefghijklmnopq", 'x', CArgParser::ARG_NONE, -1);
  parser.addParam("", "abcdefghijklmnop", CArgParser::ARG_NONE, -1);
  parser.addParam("Capitals first", "Z", CArgParser::ARG_NONE, -1);
  const std::string blanks(70, ' ');
  EXPECT_EQ(parser.usage(),
            // Names in capitals sort first.
            "--Z" + blanks.substr(0, 17) + "Capitals first" + blanks.substr(0, 36) + "\n" +
                // An empty description still fills its 50 columns.
                "--abcdefghijklmnop" + blanks.substr(0, 2) + blanks.substr(0, 50) + "\n" +
                // A left column of 23 runs straight into the description.
                "--abcdefghijklmnopq, -xd" + blanks.substr(0, 49) + "\n");
}

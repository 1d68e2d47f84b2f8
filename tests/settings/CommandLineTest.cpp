/*
 * Tests the two argument matchers used at start-up. FindCmdLineValue finds the first argument that
 * starts with a prefix, in any case, and returns the text after it. FindCmdLineSwitch recognises a
 * whole switch word after one '-' or '/'. The value cases pin down quote stripping, trimming, the
 * program name being skipped, and how a bare prefix such as log also matches longer words like
 * logfile.
 */
#include "settings/CommandLine.h"

#include <gtest/gtest.h>

namespace {

struct ValueCase
{
    const char* name;
    QStringList arguments; // without the program name
    const char* prefix;
    bool found;
    const char* value;
};

class FindCmdLineValueTest : public ::testing::TestWithParam<ValueCase> {};

TEST_P(FindCmdLineValueTest, MatchesAsStartUpReadsIt)
{
    const ValueCase& c = GetParam();
    // Starts as "stale" so the cases show that the value is always overwritten: when nothing is
    // found it comes back empty, as in the "none" case.
    QString value = QStringLiteral("stale");
    const bool found = FindCmdLineValue(QStringList{QStringLiteral("pixshelf")} + c.arguments,
                                        QString::fromUtf8(c.prefix), value);
    EXPECT_EQ(found, c.found);
    EXPECT_EQ(value, QString::fromUtf8(c.value));
}


// Among the value cases: surrounding quotes are removed, even a lone leading quote; outer blanks
// are trimmed, so "  a b  " gives "a b"; the first match wins; and "logfile" matches log with the
// value "file".
INSTANTIATE_TEST_SUITE_P(
    Cases, FindCmdLineValueTest,
    ::testing::Values(
        ValueCase{"none", {}, "/import:", false, ""},
        ValueCase{"plain", {QStringLiteral("/import:/tmp/a.config")}, "/import:", true, "/tmp/a.config"},
        ValueCase{"upper", {QStringLiteral("/IMPORT:/tmp/a.config")}, "/import:", true, "/tmp/a.config"},
        ValueCase{"mixed", {QStringLiteral("/ImPoRt:x")}, "/import:", true, "x"},
        ValueCase{"quoted with blanks", {QStringLiteral("/import:\"/tmp/my file.config\"")}, "/import:", true, "/tmp/my file.config"},
        ValueCase{"only leading quote", {QStringLiteral("/import:\"a")}, "/import:", true, "a"},
        ValueCase{"blanks trimmed", {QStringLiteral("/import:  a b  ")}, "/import:", true, "a b"},
        ValueCase{"exactly the prefix", {QStringLiteral("/import:")}, "/import:", true, ""},
        ValueCase{"first match wins", {QStringLiteral("/import:one"), QStringLiteral("/import:two")}, "/import:", true, "one"},
        ValueCase{"other words ignored", {QStringLiteral("-hotkey"), QStringLiteral("/import:x")}, "/import:", true, "x"},
        ValueCase{"prefix must start the argument", {QStringLiteral("x/import:y")}, "/import:", false, ""},
        ValueCase{"program name is not an argument", {}, "pixshelf", false, ""},
        ValueCase{"log", {QStringLiteral("log")}, "log", true, ""},
        ValueCase{"log any case", {QStringLiteral("LOG")}, "log", true, ""},
        ValueCase{"log prefix quirk", {QStringLiteral("logfile")}, "log", true, "file"},
        ValueCase{"log prefix quirk login", {QStringLiteral("login")}, "log", true, "in"},
        ValueCase{"log needs the start", {QStringLiteral("-log")}, "log", false, ""}),
    [](const ::testing::TestParamInfo<ValueCase>& info) {
        // Test names may hold only letters, digits and '_', so every other character becomes '_'.
        // For example, "quoted with blanks" becomes quoted_with_blanks.
        std::string name = info.param.name;
        for (char& ch : name)
            if (!isalnum(static_cast<unsigned char>(ch)))
                ch = '_';
        return name;
    });

TEST(FindCmdLineSwitch, HotkeyRules)
{
    const struct
    {
        const char* argument;
        bool hotkey;
    } cases[] = {
        {"-hotkey", true}, {"/hotkey", true}, {"-HOTKEY", true}, {"/HotKey", true},
        {"hotkey", false}, {"-hotkeys", false}, {"-hotkey=1", false}, {"--hotkey", false},
        {"-", false},      {"", false},
    };
    for (const auto& c : cases) {
        const QStringList arguments{QStringLiteral("pixshelf"), QString::fromUtf8(c.argument)};
        EXPECT_EQ(FindCmdLineSwitch(arguments, QStringLiteral("hotkey")), c.hotkey) << c.argument;
    }
}

} // namespace

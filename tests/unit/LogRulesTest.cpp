// The output logs' pure rules: the policy the stored values give, when a log
// rotates, rotated names and which of them go, line stamps and whole lines.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "host/LogPolicy.h"
#include "host/LogRules.h"
#include "services/hosting/HostedSettings.h"

namespace
{

SYSTEMTIME Time(WORD year, WORD month, WORD day, WORD hour, WORD minute, WORD second, WORD ms)
{
    SYSTEMTIME time = {};
    time.wYear = year, time.wMonth = month, time.wDay = day, time.wHour = hour, time.wMinute = minute;
    time.wSecond = second, time.wMilliseconds = ms;
    return time;
}

struct PolicyRow {
    const char* what;
    DWORD files, online, seconds, bytes, bytesHigh, keep, keepDays, timestamps;
    bool rotate, isOnline;
    DWORD wantSeconds;
    ULONGLONG wantBytes;
    DWORD wantKeep, wantKeepDays;
    bool stamps, pipe;
};

TEST(LogRulesTest, ThePolicyTheStoredValuesGive)
{
    const PolicyRow rows[] = {
        {"nothing set", 0, 0, 0, 0, 0, 0, 0, 0, false, false, 0, 0, 0, 0, false, false},
        {"a size alone does not rotate", 0, 1, 0, 1000, 0, 0, 0, 0, false, false, 0, 0, 0, 0, false, false},
        {"rotation at start only", 1, 0, 60, 1000, 0, 0, 0, 0, true, false, 60, 1000, 0, 0, false, false},
        {"online", 1, 1, 0, 1000, 0, 3, 7, 0, true, true, 0, 1000, 3, 7, false, true},
        {"size above 4 GB", 1, 1, 0, 5, 2, 0, 0, 0, true, true, 0, 0x200000005ULL, 0, 0, false, true},
        // Any value but 0 is "on", as NSSM reads it: never a count kept, never online by itself.
        {"a Korvald count of copies is only on", 5, 0, 0, 1000, 0, 0, 0, 0, true, false, 0, 1000, 0, 0, false, false},
        {"a count of copies with the kept count", 5, 1, 0, 1000, 0, 2, 0, 0, true, true, 0, 1000, 2, 0, false, true},
        {"time stamps alone", 0, 0, 0, 0, 0, 0, 0, 1, false, false, 0, 0, 0, 0, true, true},
        {"time stamps with rotation at start", 1, 0, 0, 0, 0, 0, 0, 1, true, false, 0, 0, 0, 0, true, true},
    };
    for (const PolicyRow& row : rows) {
        SCOPED_TRACE(row.what);
        hosted::Settings settings;
        settings.rotateFiles = row.files;
        settings.rotateOnline = row.online;
        settings.rotateSeconds = row.seconds;
        settings.rotateBytes = row.bytes;
        settings.rotateBytesHigh = row.bytesHigh;
        settings.rotateKeep = row.keep;
        settings.rotateKeepDays = row.keepDays;
        settings.timestamps = row.timestamps;
        const host::LogPolicy policy = host::PolicyOf(settings);
        EXPECT_EQ(row.rotate, policy.rotate);
        EXPECT_EQ(row.isOnline, policy.online);
        EXPECT_EQ(row.wantSeconds, policy.seconds);
        EXPECT_EQ(row.wantBytes, policy.bytes);
        EXPECT_EQ(row.wantKeep, policy.keep);
        EXPECT_EQ(row.wantKeepDays, policy.keepDays);
        EXPECT_EQ(row.stamps, policy.timestamps);
        EXPECT_EQ(row.pipe, policy.NeedsPipe());
    }
    // The defaults rotate nothing and stamp nothing.
    const host::LogPolicy none = host::PolicyOf(hosted::Settings());
    EXPECT_FALSE(none.rotate);
    EXPECT_FALSE(none.NeedsPipe());
}

struct DueRow {
    const char* what;
    bool rotate, online;
    DWORD seconds;
    ULONGLONG bytes, size, adding, ageMs;
    bool atStart, whileRunning;
};

TEST(LogRulesTest, WhenALogRotates)
{
    const DueRow rows[] = {
        {"rotation off", false, true, 0, 100, 500, 10, 0, false, false},
        {"no bounds: always at start, never online", true, true, 0, 0, 1, 10, 0, true, false},
        {"an empty file never", true, true, 0, 0, 0, 1000, 100000, false, false},
        {"smaller than the size", true, true, 0, 100, 99, 1, 0, false, false},
        {"as large as the size", true, true, 0, 100, 100, 0, 0, true, false},
        {"the next line would pass the size", true, true, 0, 100, 90, 11, 0, false, true},
        {"the next line just fits", true, true, 0, 100, 90, 10, 0, false, false},
        {"not online", true, false, 0, 100, 500, 10, 0, true, false},
        {"younger than the age", true, true, 60, 0, 10, 1, 59999, false, false},
        {"as old as the age", true, true, 60, 0, 10, 1, 60000, true, true},
        {"old but small: both bounds must pass at start", true, true, 60, 100, 10, 1, 120000, false, true},
        {"large but young", true, true, 60, 100, 500, 1, 1000, false, true},
        {"large and old", true, true, 60, 100, 500, 1, 120000, true, true},
    };
    for (const DueRow& row : rows) {
        SCOPED_TRACE(row.what);
        host::LogPolicy policy;
        policy.rotate = row.rotate;
        policy.online = row.online;
        policy.seconds = row.seconds;
        policy.bytes = row.bytes;
        EXPECT_EQ(row.atStart, host::RotatesAtStart(policy, row.size, row.ageMs));
        host::LiveLog live;
        live.size = row.size;
        live.ageMs = row.ageMs;
        EXPECT_EQ(row.whileRunning, host::RotatesOnline(policy, live, row.adding));
    }
}

struct OnlineRow {
    const char* what;
    bool online;
    hosted::RotateAt at;
    DWORD delay;
    ULONGLONG sinceRotationMs;
    bool pastBoundary;
    ULONGLONG size;
    bool rotates;
};

TEST(LogRulesTest, TheClockAndTheDelayWhileRunning)
{
    using hosted::RotateAt;
    const ULONGLONG never = ~0ULL;
    const OnlineRow rows[] = {
        {"past the size", true, RotateAt::Never, 0, never, false, 200, true},
        {"past a boundary of the clock", false, RotateAt::Daily, 0, never, true, 10, true},
        {"the clock needs no AppRotateOnline", false, RotateAt::Hourly, 0, never, true, 10, true},
        {"before the boundary", false, RotateAt::Daily, 0, never, false, 10, false},
        {"a boundary with no clock set", true, RotateAt::Never, 0, never, true, 10, false},
        {"an empty file past a boundary", false, RotateAt::Daily, 0, never, true, 0, false},
        {"within the delay after the last rotation", true, RotateAt::Never, 5000, 4999, false, 200, false},
        {"the delay passed", true, RotateAt::Never, 5000, 5000, false, 200, true},
        {"the delay holds the clock too", false, RotateAt::Hourly, 5000, 10, true, 10, false},
        {"no rotation yet: no delay", true, RotateAt::Never, 5000, never, false, 200, true},
    };
    for (const OnlineRow& row : rows) {
        SCOPED_TRACE(row.what);
        host::LogPolicy policy;
        policy.rotate = true;
        policy.online = row.online;
        policy.bytes = 100;
        policy.at = row.at;
        policy.delay = row.delay;
        EXPECT_EQ(row.online || row.at != RotateAt::Never, policy.NeedsPipe());
        host::LiveLog live;
        live.size = row.size;
        live.sinceRotationMs = row.sinceRotationMs;
        live.pastBoundary = row.pastBoundary;
        EXPECT_EQ(row.rotates, host::RotatesOnline(policy, live, 1));
    }
    // Rotation off: the clock rotates nothing.
    host::LogPolicy off;
    off.at = RotateAt::Daily;
    host::LiveLog live;
    live.size = 10;
    live.pastBoundary = true;
    EXPECT_FALSE(host::RotatesOnline(off, live, 1));
    EXPECT_FALSE(off.NeedsPipe());
}

TEST(LogRulesTest, BoundariesOfLocalTime)
{
    const struct {
        const char* what;
        SYSTEMTIME began, now;
        bool hourly, daily;
    } rows[] = {
        {"the same hour", Time(2026, 3, 1, 10, 0, 0, 0), Time(2026, 3, 1, 10, 59, 59, 999), false, false},
        {"the next hour", Time(2026, 3, 1, 10, 59, 59, 999), Time(2026, 3, 1, 11, 0, 0, 0), true, false},
        {"past midnight", Time(2026, 3, 1, 23, 30, 0, 0), Time(2026, 3, 2, 0, 0, 1, 0), true, true},
        {"across a month", Time(2026, 2, 28, 12, 0, 0, 0), Time(2026, 3, 1, 1, 0, 0, 0), true, true},
        {"across a year", Time(2026, 12, 31, 23, 0, 0, 0), Time(2027, 1, 1, 0, 0, 0, 0), true, true},
        {"days later, the same hour of day", Time(2026, 3, 1, 10, 0, 0, 0), Time(2026, 3, 5, 10, 0, 0, 0), true, true},
        {"a file from the future", Time(2026, 3, 2, 10, 0, 0, 0), Time(2026, 3, 1, 10, 0, 0, 0), false, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(row.hourly, host::PassedBoundary(true, row.began, row.now));
        EXPECT_EQ(row.daily, host::PassedBoundary(false, row.began, row.now));
    }
}

TEST(LogRulesTest, TheFoldersMadeForAnOutputFile)
{
    using Folders = std::vector<std::string>;
    const struct {
        const char* path;
        Folders folders;
    } rows[] = {
        {"C:\\logs\\app\\out.log", {"C:\\logs", "C:\\logs\\app"}},
        {"C:/logs/app/out.log", {"C:/logs", "C:/logs\\app"}},
        {"C:\\out.log", {}},
        {"out.log", {}},
        {"logs\\out.log", {"logs"}},
        {"C:logs\\out.log", {"C:logs"}},
        {"\\logs\\out.log", {"\\logs"}},
        {"C:\\logs\\\\.\\app\\out.log", {"C:\\logs", "C:\\logs\\app"}},
        {"C:\\logs\\old\\..\\app\\out.log", {"C:\\logs", "C:\\logs\\app"}},
        {"C:\\..\\logs\\out.log", {"C:\\logs"}},
        {"\\\\server\\share\\logs\\out.log", {"\\\\server\\share\\logs"}},
        {"\\\\server\\share\\out.log", {}},
        {"\\\\?\\C:\\logs\\out.log", {"\\\\?\\C:\\logs"}},
        {"\\\\?\\UNC\\server\\share\\logs\\out.log", {"\\\\?\\UNC\\server\\share\\logs"}},
        {"C:\\logs\\", {"C:\\logs"}},
        {"", {}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.path);
        EXPECT_EQ(row.folders, host::FoldersToMake(row.path));
    }
}

TEST(LogRulesTest, RotatedNamesCarryTheLastWriteTimeBeforeTheLastExtension)
{
    const SYSTEMTIME time = Time(2026, 1, 2, 3, 4, 5, 6);
    const struct {
        const char* path;
        DWORD counter;
        const char* name;
        const char* pattern;
    } rows[] = {
        {"C:\\logs\\out.log", 0, "C:\\logs\\out-20260102T030405.006.log", "C:\\logs\\out-*.log"},
        {"C:\\logs\\out.log", 2, "C:\\logs\\out-20260102T030405.006-2.log", "C:\\logs\\out-*.log"},
        {"C:\\logs\\app.out.txt", 0, "C:\\logs\\app.out-20260102T030405.006.txt", "C:\\logs\\app.out-*.txt"},
        {"C:\\logs.d\\out", 0, "C:\\logs.d\\out-20260102T030405.006", "C:\\logs.d\\out-*"},
        {"C:\\logs\\out.my log", 0, "C:\\logs\\out.my log-20260102T030405.006", "C:\\logs\\out.my log-*"},
        {"out.log", 0, "out-20260102T030405.006.log", "out-*.log"},
        {"C:/logs/out.log", 1, "C:/logs/out-20260102T030405.006-1.log", "C:/logs/out-*.log"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.path);
        const std::string name = host::RotatedLogName(row.path, time, row.counter);
        EXPECT_EQ(row.name, name);
        EXPECT_EQ(row.pattern, host::RotatedLogPattern(row.path));
        // Every name made is one of the log's rotated files, read back the same.
        host::RotatedLog read;
        const std::string fileName = name.substr(name.find_last_of("\\/") + 1);
        ASSERT_TRUE(host::ParseRotatedLog(row.path, fileName, &read));
        EXPECT_EQ(fileName, read.name);
        EXPECT_EQ(row.counter, read.counter);
        EXPECT_EQ(0, memcmp(&time, &read.written, sizeof time));
    }
}

TEST(LogRulesTest, OnlyTheLogsOwnRotatedFilesMatch)
{
    const char path[] = "C:\\logs\\out.log";
    const struct {
        const char* name;
        bool matches;
    } rows[] = {
        {"out-20260102T030405.006.log", true},
        {"OUT-20260102t030405.006.LOG", true},
        {"out-20260102T030405.006-17.log", true},
        {"out.log", false},
        {"out-20260102T030405.006.txt", false},
        {"other-20260102T030405.006.log", false},
        {"out-x-20260102T030405.006.log", false},
        {"out-2026010T030405.006.log", false},
        {"out-20260102T030405.06.log", false},
        {"out-20261302T030405.006.log", false},
        {"out-20260102T250405.006.log", false},
        {"out-20260102T030405.006-.log", false},
        {"out-20260102T030405.006-01.log", false},
        {"out-20260102T030405.006-1x.log", false},
        {"out-20260102T030405.006-1234567890.log", false},
        {"out-20260102T030405.006.log.1", false},
        {"", false},
    };
    for (const auto& row : rows) {
        host::RotatedLog read;
        EXPECT_EQ(row.matches, host::ParseRotatedLog(path, row.name, &read)) << row.name;
    }
}

TEST(LogRulesTest, TheOldestRotatedFilesGoFirst)
{
    const std::vector<host::RotatedLog> rotated = {
        {"d", Time(2026, 12, 15, 0, 0, 0, 0), 0},  {"a", Time(2026, 12, 1, 0, 0, 0, 0), 0},
        {"c2", Time(2026, 12, 10, 0, 0, 0, 0), 2}, {"c1", Time(2026, 12, 10, 0, 0, 0, 0), 1},
        {"c", Time(2026, 12, 10, 0, 0, 0, 0), 0},  {"b", Time(2025, 12, 31, 23, 59, 59, 999), 0},
    };
    const SYSTEMTIME now = Time(2026, 12, 16, 12, 0, 0, 0);
    const struct {
        DWORD keep, keepDays;
        std::vector<std::string> removed;
    } rows[] = {
        {0, 0, {}},
        {10, 0, {}},
        {6, 0, {}},
        {1, 0, {"b", "a", "c", "c1", "c2"}},
        {3, 0, {"b", "a", "c"}},
        {0, 1, {"b", "a", "c", "c1", "c2", "d"}},
        {0, 6, {"b", "a", "c", "c1", "c2"}},
        {0, 10, {"b", "a"}},
        {0, 400, {}},
        {5, 10, {"b", "a"}},
        {2, 30, {"b", "a", "c", "c1"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::to_string(row.keep) + " kept, " + std::to_string(row.keepDays) + " days");
        EXPECT_EQ(row.removed, host::RotatedLogsToRemove(rotated, row.keep, row.keepDays, now));
    }
    // Across a month's and a leap year's end.
    const std::vector<host::RotatedLog> leap = {{"feb29", Time(2028, 2, 29, 12, 0, 0, 0), 0},
                                                {"mar1", Time(2028, 3, 1, 11, 0, 0, 0), 0}};
    EXPECT_EQ(std::vector<std::string>{"feb29"}, host::RotatedLogsToRemove(leap, 0, 1, Time(2028, 3, 1, 12, 0, 0, 1)));
}

TEST(LogRulesTest, StampsStartWholeLinesOnly)
{
    EXPECT_EQ("2026-01-02T03:04:05.006Z ", host::LineStamp(Time(2026, 1, 2, 3, 4, 5, 6)));
    EXPECT_EQ("2026-12-31T23:59:59.999Z ", host::LineStamp(Time(2026, 12, 31, 23, 59, 59, 999)));

    const struct {
        const char* what;
        std::vector<std::string> writes;
        std::string out;
    } rows[] = {
        {"one line", {"a\n"}, "S a\n"},
        {"two lines in one write", {"a\nb\n"}, "S a\nS b\n"},
        {"a line over two writes", {"ab", "c\n"}, "S abc\n"},
        {"a line end alone", {"a", "\n", "b\n"}, "S a\nS b\n"},
        {"an unended last line", {"a\nb"}, "S a\nS b"},
        {"an empty line", {"\n\n"}, "S \nS \n"},
        {"carriage returns stay", {"a\r\nb\r\n"}, "S a\r\nS b\r\n"},
        {"nothing", {""}, ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        std::string out;
        bool atLineStart = true;
        for (const std::string& write : row.writes)
            host::AppendStamped(write.data(), write.size(), "S ", &atLineStart, &out);
        EXPECT_EQ(row.out, out);
    }

    const struct {
        const char* data;
        size_t whole;
    } lines[] = {{"", 0}, {"abc", 0}, {"a\n", 2}, {"a\nb", 2}, {"a\nb\n", 4}, {"\n", 1}, {"a\nb\nc", 4}};
    for (const auto& row : lines)
        EXPECT_EQ(row.whole, host::WholeLinesLength(row.data, strlen(row.data))) << row.data;
}

} // namespace

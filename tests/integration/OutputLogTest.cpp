// The host's writer of an output file, in-process, on real files of the
// prefix: a full disk (which Wine cannot have) stands in through the platform
// layer's faults on the writer's own calls, and each failure is told once.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "host/OutputLog.h"
#include "integration/Harness.h"
#include "platform/Faults.h"
#include "support/Files.h"

namespace
{

const DWORD kDeadline = 30000;

std::string Lines(int first, int last, size_t width = 0)
{
    std::string text;
    for (int n = first; n <= last; ++n) {
        std::string line = "line " + std::to_string(n);
        if (line.size() + 1 < width)
            line.append(width - 1 - line.size(), '.');
        text += line + "\n";
    }
    return text;
}

FILETIME FileTimeAgo(ULONGLONG seconds)
{
    FILETIME now = {};
    ::GetSystemTimeAsFileTime(&now);
    ULARGE_INTEGER value = {};
    value.LowPart = now.dwLowDateTime;
    value.HighPart = now.dwHighDateTime;
    value.QuadPart -= seconds * 10000000ULL;
    return FILETIME{value.LowPart, value.HighPart};
}

struct Told {
    WORD type;
    std::string text;
};

class OutputLogTest : public harness::PlatformTest
{
  protected:
    void SetUp() override
    {
        harness::PlatformTest::SetUp();
        char temp[MAX_PATH] = {};
        ::GetTempPathA(MAX_PATH, temp);
        folder = std::string(temp) + support::UniqueName("KvLog");
        ASSERT_TRUE(::CreateDirectoryA(folder.c_str(), nullptr));
        output = folder + "\\out.log";
    }
    void TearDown() override
    {
        platform::ClearFaults();
        WIN32_FIND_DATAA found;
        HANDLE search = ::FindFirstFileA((folder + "\\*").c_str(), &found);
        if (search != INVALID_HANDLE_VALUE) {
            do
                ::DeleteFileA((folder + "\\" + found.cFileName).c_str());
            while (::FindNextFileA(search, &found));
            ::FindClose(search);
        }
        ::RemoveDirectoryA(folder.c_str());
        harness::PlatformTest::TearDown();
    }

    host::LogReport Reporter()
    {
        return [this](WORD type, const std::string& text) { told.push_back({type, text}); };
    }
    void Write(host::LogFile& file, const std::string& text) { file.Write(text.data(), text.size()); }

    // The contents of the rotated files of out.log, ordered by the first
    // numbered line each holds (names made in one millisecond differ only by
    // a counter).
    std::vector<std::string> Rotated()
    {
        std::vector<std::pair<unsigned long, std::string>> found;
        WIN32_FIND_DATAA entry;
        HANDLE search = ::FindFirstFileA((folder + "\\out-*.log").c_str(), &entry);
        if (search != INVALID_HANDLE_VALUE) {
            do {
                const std::string text = support::ReadFileBytes(folder + "\\" + entry.cFileName);
                const size_t at = text.find("line ");
                found.emplace_back(at == std::string::npos ? 0 : strtoul(text.c_str() + at + 5, nullptr, 10), text);
            } while (::FindNextFileA(search, &entry));
            ::FindClose(search);
        }
        std::sort(found.begin(), found.end());
        std::vector<std::string> contents;
        for (const auto& file : found)
            contents.push_back(file.second);
        return contents;
    }

    // Every line the files hold, rotated ones first.
    std::string All()
    {
        std::string all;
        for (const std::string& rotated : Rotated())
            all += rotated;
        return all + support::ReadFileBytes(output);
    }

    size_t CountTold(WORD type, const std::string& part)
    {
        return static_cast<size_t>(std::count_if(told.begin(), told.end(), [&](const Told& line) {
            return line.type == type && line.text.find(part) != std::string::npos;
        }));
    }

    std::string folder, output;
    std::vector<Told> told;
};

// The writer's back-off, as the program's output would meet it: the first
// retry after 100 ms, each failed one doubling the wait.
TEST_F(OutputLogTest, AFullDiskHoldsTheLinesAndWritesThemInOrderOnceItHasRoom)
{
    host::LogFile file(output, host::FileOpening(), host::LogPolicy(), Reporter());
    ASSERT_TRUE(file.Open());
    for (int i = 0; i < 3; ++i)
        platform::InjectFault(platform::Call::WriteFile, 1, ERROR_DISK_FULL);
    EXPECT_EQ(static_cast<DWORD>(INFINITE), file.RetryIn());
    Write(file, Lines(1, 2));
    Write(file, Lines(3, 3));
    EXPECT_EQ("", support::ReadFileBytes(output)) << "nothing written while the disk is full";
    const DWORD first = file.RetryIn();
    EXPECT_GT(first, 0u);
    EXPECT_LE(first, host::kFirstRetryMs);
    ASSERT_EQ(1u, told.size());
    EXPECT_EQ(EVENTLOG_ERROR_TYPE, told[0].type);
    EXPECT_NE(std::string::npos, told[0].text.find("cannot write to the output file " + output + " (error 112)"))
        << told[0].text;

    // Not before its time; then each failure doubles the wait.
    file.RetryHeld();
    ::Sleep(host::kFirstRetryMs + 20);
    file.RetryHeld(); // the second failure
    EXPECT_GT(file.RetryIn(), host::kFirstRetryMs);
    ::Sleep(2 * host::kFirstRetryMs + 20);
    file.RetryHeld(); // the third
    EXPECT_GT(file.RetryIn(), 2 * host::kFirstRetryMs);
    Write(file, Lines(4, 4));
    EXPECT_EQ("", support::ReadFileBytes(output));
    EXPECT_EQ(1u, told.size()) << "told once";

    const ULONGLONG end = ::GetTickCount64() + kDeadline;
    while (file.RetryIn() != INFINITE && ::GetTickCount64() < end) {
        ::Sleep(20);
        file.RetryHeld();
    }
    EXPECT_EQ(Lines(1, 4), support::ReadFileBytes(output)) << "every line once, in order";
    ASSERT_EQ(2u, told.size());
    EXPECT_EQ(EVENTLOG_INFORMATION_TYPE, told[1].type);
    EXPECT_EQ("the output file " + output + " is written again; no line was lost", told[1].text);
    Write(file, Lines(5, 5));
    EXPECT_EQ(Lines(1, 5), support::ReadFileBytes(output));
}

TEST_F(OutputLogTest, WhatDoesNotFitInTheHeldOutputIsDroppedAndCounted)
{
    host::LogFile file(output, host::FileOpening(), host::LogPolicy(), Reporter());
    ASSERT_TRUE(file.Open());
    platform::InjectFault(platform::Call::WriteFile, 0, ERROR_DISK_FULL);
    // 1100 lines of 1000 bytes: 1048 fit in the held output's 1 MiB.
    const size_t width = 1000;
    const int fit = static_cast<int>(host::kHeldOutput / width);
    Write(file, Lines(1, 600, width));
    Write(file, Lines(601, 1100, width));
    platform::ClearFaults();
    const ULONGLONG end = ::GetTickCount64() + kDeadline;
    while (file.RetryIn() != INFINITE && ::GetTickCount64() < end) {
        ::Sleep(20);
        file.RetryHeld();
    }
    EXPECT_EQ(Lines(1, fit, width), support::ReadFileBytes(output)) << "the oldest kept whole, the rest dropped";
    Write(file, Lines(1101, 1101, width));
    EXPECT_EQ(Lines(1, fit, width) + Lines(1101, 1101, width), support::ReadFileBytes(output));
    ASSERT_EQ(2u, told.size());
    EXPECT_EQ(EVENTLOG_WARNING_TYPE, told[1].type);
    EXPECT_EQ("the output file " + output + " is written again; " + std::to_string(1100 - fit) +
                  " lines that did not fit in the held output were dropped",
              told[1].text);

    // Still failing when the program's output ends: what is held is lost, and counted.
    platform::InjectFault(platform::Call::WriteFile, 0, ERROR_DISK_FULL);
    Write(file, Lines(1102, 1104));
    file.Drain(300);
    EXPECT_EQ(static_cast<DWORD>(INFINITE), file.RetryIn());
    ASSERT_EQ(4u, told.size());
    EXPECT_EQ(EVENTLOG_ERROR_TYPE, told[3].type);
    EXPECT_EQ("the output file " + output +
                  " could not be written before the program's output ended; 3 lines were dropped",
              told[3].text);
}

TEST_F(OutputLogTest, ANewFileThatCannotBeMadeLeavesTheOutputInTheMovedOne)
{
    host::LogPolicy policy;
    policy.rotate = policy.online = true;
    policy.bytes = 100;
    host::LogFile file(output, host::FileOpening(), policy, Reporter());
    ASSERT_TRUE(file.Open());
    Write(file, Lines(1, 1, 60));
    platform::InjectFault(platform::Call::CreateFile, 0, ERROR_ACCESS_DENIED);
    Write(file, Lines(2, 2, 60)); // due: moved, and no new file
    Write(file, Lines(3, 3, 60));
    ASSERT_EQ(1u, Rotated().size());
    EXPECT_FALSE(::GetFileAttributesA(output.c_str()) != INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(1u, CountTold(EVENTLOG_ERROR_TYPE,
                            "cannot make the output file " + output + " again after rotating it (error 5)"));
    EXPECT_EQ(1u, told.size()) << "told once";
    platform::ClearFaults();
    Write(file, Lines(4, 4, 60));
    EXPECT_EQ(1u, CountTold(EVENTLOG_INFORMATION_TYPE, "the output file " + output + " is open again"));
    EXPECT_EQ(Lines(1, 4, 60), All()) << "every line once, in order";
}

struct HeldRow {
    const char* what;
    bool copyTruncate;
};

// A log viewer that keeps the file open without sharing its deletion.
TEST_F(OutputLogTest, AFileAViewerHoldsIsToldOnceOrCopiedAndEmptied)
{
    const HeldRow rows[] = {{"moved: told once, grows", false}, {"copied and emptied", true}};
    for (const HeldRow& row : rows) {
        SCOPED_TRACE(row.what);
        TearDown();
        SetUp();
        told.clear();
        host::LogPolicy policy;
        policy.rotate = policy.online = true;
        policy.bytes = 100;
        policy.copyTruncate = row.copyTruncate;
        host::LogFile file(output, host::FileOpening(), policy, Reporter());
        ASSERT_TRUE(file.Open());
        Write(file, Lines(1, 1, 60));
        HANDLE viewer = ::CreateFileA(output.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                      OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(INVALID_HANDLE_VALUE, viewer);
        for (int n = 2; n <= 6; ++n)
            Write(file, Lines(n, n, 60));
        if (row.copyTruncate) {
            EXPECT_EQ(5u, Rotated().size()) << "rotated at each line past the size";
            EXPECT_EQ(Lines(6, 6, 60), support::ReadFileBytes(output));
            EXPECT_TRUE(told.empty());
        } else {
            EXPECT_TRUE(Rotated().empty());
            EXPECT_EQ(Lines(1, 6, 60), support::ReadFileBytes(output)) << "it grows";
            ASSERT_EQ(1u, told.size()) << "told once";
            EXPECT_EQ(EVENTLOG_WARNING_TYPE, told[0].type);
            EXPECT_NE(std::string::npos,
                      told[0].text.find("cannot rotate the output file " + output +
                                        " (error 32): another program holds it without letting it be moved"))
                << told[0].text;
        }
        ::CloseHandle(viewer);
        // Free again: rotated at a later line (a failed move waits a second).
        const ULONGLONG end = ::GetTickCount64() + kDeadline;
        int n = 7;
        const size_t before = Rotated().size();
        while (Rotated().size() == before && ::GetTickCount64() < end) {
            Write(file, Lines(n, n, 60));
            ++n;
            ::Sleep(50);
        }
        EXPECT_GT(Rotated().size(), before);
        EXPECT_EQ(Lines(1, n - 1, 60), All()) << "every line once, in order";
        if (!row.copyTruncate) {
            EXPECT_EQ(1u, CountTold(EVENTLOG_INFORMATION_TYPE, "the output file " + output + " is rotated again"));
        }
    }
}

struct AgeRow {
    const char* what;
    ULONGLONG createdAgo; // seconds
    DWORD seconds;        // AppRotateSeconds
    hosted::RotateAt at;
    bool rotated;
};

// The file's own creation counts, not when the host opened it: a restart of
// the program (a new writer) keeps the count.
TEST_F(OutputLogTest, AgeAndTheClockCountFromTheFilesCreation)
{
    const AgeRow rows[] = {
        {"older than AppRotateSeconds", 7200, 3600, hosted::RotateAt::Never, true},
        {"younger than AppRotateSeconds", 60, 3600, hosted::RotateAt::Never, false},
        {"made yesterday, daily", 25 * 3600, 0, hosted::RotateAt::Daily, true},
        {"made in an hour before this one, hourly", 61 * 60, 0, hosted::RotateAt::Hourly, true},
    };
    for (const AgeRow& row : rows) {
        SCOPED_TRACE(row.what);
        TearDown();
        SetUp();
        told.clear();
        HANDLE made = ::CreateFileA(output.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
        ASSERT_NE(INVALID_HANDLE_VALUE, made);
        DWORD written = 0;
        ::WriteFile(made, "old\n", 4, &written, nullptr);
        // Wine keeps no creation time of its own (it takes the time given and
        // answers the older of the last write and the last change), so the
        // file is made old by both; on Windows the creation time alone would do.
        const FILETIME created = FileTimeAgo(row.createdAgo);
        ASSERT_TRUE(::SetFileTime(made, &created, nullptr, &created));
        ::CloseHandle(made);
        host::LogPolicy policy;
        policy.rotate = true;
        policy.online = row.seconds != 0;
        policy.seconds = row.seconds;
        policy.bytes = 1000; // so that the small file is not due at the start
        policy.at = row.at;
        host::LogFile file(output, host::FileOpening(), policy, Reporter());
        ASSERT_TRUE(file.Open());
        EXPECT_TRUE(Rotated().empty()) << "smaller than the size: not due at the start";
        Write(file, Lines(1, 1));
        Write(file, Lines(2, 2));
        if (row.rotated) {
            ASSERT_EQ(1u, Rotated().size()) << "at the first line, once";
            EXPECT_EQ("old\n", Rotated()[0]);
            EXPECT_EQ(Lines(1, 2), support::ReadFileBytes(output));
        } else {
            EXPECT_TRUE(Rotated().empty());
            EXPECT_EQ("old\n" + Lines(1, 2), support::ReadFileBytes(output));
        }
        EXPECT_TRUE(told.empty());
    }
}

} // namespace

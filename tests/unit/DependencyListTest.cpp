#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "services/scm/DependencyList.h"

namespace
{

std::vector<std::string> Split(const std::string& bytes)
{
    std::vector<std::string> names;
    for (const CString& name :
         scm::SplitGroupNames(reinterpret_cast<const BYTE*>(bytes.data()), static_cast<DWORD>(bytes.size())))
        names.push_back(name.str());
    return names;
}

struct SplitCase {
    const char* what;
    std::string bytes;
    std::vector<std::string> names;
};

TEST(SplitGroupNamesTest, TakesEveryNulEndedNameInOrder)
{
    using std::string;
    const SplitCase cases[] = {
        {"multi-string", string("A\0B\0\0", 5), {"A", "B"}},
        {"last name without its NUL is dropped", string("A\0B", 3), {"A"}},
        {"single string with its NUL", string("System Reserved\0", 16), {"System Reserved"}},
        {"single string without its NUL", string("Base"), {}},
        {"runs of NULs give nothing", string("\0\0\0\0", 4), {}},
        {"NULs before, between and after", string("\0\0Boot Bus\0\0\0PNP Filter\0\0", 26), {"Boot Bus", "PNP Filter"}},
        {"a doubled name comes twice", string("NDIS\0Tdi\0NDIS\0\0", 15), {"NDIS", "Tdi", "NDIS"}},
        {"nothing", string(), {}},
    };
    for (const SplitCase& c : cases)
        EXPECT_EQ(c.names, Split(c.bytes)) << c.what;
}

TEST(SplitGroupNamesTest, ReadsOnlyTheGivenLength)
{
    const std::string bytes("A\0B\0C\0\0", 7);
    EXPECT_EQ((std::vector<std::string>{"A", "B"}), Split(bytes.substr(0, 4)));
    EXPECT_EQ((std::vector<std::string>{"A"}), Split(bytes.substr(0, 3)));
}

std::string Bytes(const char* list, size_t length)
{
    return std::string(list, length);
}

TEST(BuildDependencyListTest, WritesEachEntryWithItsNulAndOneMoreNul)
{
    const auto list = scm::BuildDependencyList({"+G", "S"});
    ASSERT_NE(nullptr, list);
    EXPECT_EQ(std::string("+G\0S\0\0", 6), Bytes(list.get(), 6));
}

TEST(BuildDependencyListTest, KeepsTheGivenOrderAndEveryEntryUnchanged)
{
    const auto list = scm::BuildDependencyList({"Tcpip", "+Network Provider", "RpcSs"});
    ASSERT_NE(nullptr, list);
    EXPECT_EQ(std::string("Tcpip\0+Network Provider\0RpcSs\0\0", 31), Bytes(list.get(), 31));
}

TEST(BuildDependencyListTest, NoEntriesGiveNull)
{
    EXPECT_EQ(nullptr, scm::BuildDependencyList({}));
    // An empty entry would end the list early; only empty ones leave nothing to hand over.
    EXPECT_EQ(nullptr, scm::BuildDependencyList({""}));
}

TEST(BuildDependencyListTest, EmptyEntriesAreLeftOutSoNoEntryIsLost)
{
    const auto list = scm::BuildDependencyList({"A", "", "B"});
    ASSERT_NE(nullptr, list);
    EXPECT_EQ(std::string("A\0B\0\0", 5), Bytes(list.get(), 5));
}

TEST(BuildDependencyListTest, ListUpToTheBufferSizeFitsAndOneByteMoreGivesNull)
{
    // 99 entries of 99 characters take 99 * 100 bytes; one of n characters then
    // takes n + 1 more, and the closing NUL one: 9900 + n + 2 bytes in all.
    std::vector<CString> entries(99, CString(std::string(99, 'x')));
    entries.push_back(CString(std::string(98, 'y')));
    ASSERT_EQ(scm::kDependencyListSize, scm::DependencyListLength(entries));
    const auto fits = scm::BuildDependencyList(entries);
    ASSERT_NE(nullptr, fits);
    EXPECT_EQ('y', fits[scm::kDependencyListSize - 3]);
    EXPECT_EQ('\0', fits[scm::kDependencyListSize - 2]);
    EXPECT_EQ('\0', fits[scm::kDependencyListSize - 1]);

    entries.back() = CString(std::string(99, 'y'));
    EXPECT_EQ(scm::kDependencyListSize + 1, scm::DependencyListLength(entries));
    EXPECT_EQ(nullptr, scm::BuildDependencyList(entries));
}

} // namespace

#include "platform/FileText.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <cerrno>

TEST(FileText, ReadsEveryByteOfAFileLargerThanOneRead)
{
    TempDir dir;
    std::string content(200000, '\0');
    for (std::size_t i = 0; i < content.size(); ++i)
        content[i] = static_cast<char>(i * 7 % 256);
    dir.write("big.bin", content);
    const auto read = platform::readFileText(dir.file("big.bin"));
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(*read, content);
    dir.write("empty", "");
    EXPECT_EQ(platform::readFileText(dir.file("empty")), std::string());
}

TEST(FileText, WhatCannotBeReadIsNothingWithTheReason)
{
    TempDir dir;
    // A directory opens but fails its first read: a stream buffer iterator
    // throws there, which ended a process reading a unit path that named one.
    struct Case
    {
        std::string path;
        int error;
    };
    const Case cases[] = {
        {dir.path(), EISDIR},
        {dir.file("missing"), ENOENT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        errno = 0;
        EXPECT_FALSE(platform::readFileText(c.path).has_value());
        EXPECT_EQ(errno, c.error);
    }
}

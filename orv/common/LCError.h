// The program's exception: carries a failure, as the text a user or log will
// read, from where it is found to where it becomes a result. Thrown by value,
// caught by reference, never across a thread.
#pragma once

#include <string>

class LCError
{
public:
    explicit LCError(std::string message) : message_(std::move(message)), flag_(1) {}

    const std::string& message() const { return message_; }
    int flag() const { return flag_; }

private:
    std::string message_;
    int flag_;  // 1 from construction; copies carry it
};

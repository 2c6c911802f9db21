// One record of the monitor or action log: the time it was made, a tag and
// named text fields, printed as a text line, HTML table cells or XML elements.
// A plain value: the logs keep copies, and a copy is used by one thread.
#pragma once

#include "platform/SystemTime.h"

#include <map>
#include <string>

class LCBaseRecord
{
public:
    // The time is the local time now; the tag is the creator's (2 monitor, 0 action).
    explicit LCBaseRecord(int tag = 0);
    virtual ~LCBaseRecord() = default;
    LCBaseRecord(const LCBaseRecord&) = default;
    LCBaseRecord& operator=(const LCBaseRecord&) = default;
    LCBaseRecord(LCBaseRecord&&) = default;
    LCBaseRecord& operator=(LCBaseRecord&&) = default;

    const platform::SystemTime& time() const { return time_; }
    void setTime(const platform::SystemTime& time) { time_ = time; }
    int tag() const { return tag_; }
    void setTag(int tag) { tag_ = tag; }

    // Insert or assign. Names are upper case ("TIME_STAMP").
    void setField(const std::string& name, const std::string& text);
    void setIntField(const std::string& name, int value);
    void setBoolField(const std::string& name, bool value);  // "true"/"false"

    // The value; a missing name is added with an empty value, which the text
    // forms then fill in for its pattern. Use value() to read without adding.
    std::string field(const std::string& name);
    // The leading decimal number of field(name) (sign accepted); 0 for none.
    int intField(const std::string& name);

    // Readers that never change the record (for copies shared by views).
    bool hasField(const std::string& name) const;
    std::string value(const std::string& name) const;
    int intValue(const std::string& name) const;
    const std::map<std::string, std::string>& fields() const { return fields_; }

    // The template with each "%NAME%" replaced, at its first occurrence only,
    // by the field's value, the fields taken in ascending byte order of their
    // names; patterns of missing names stay.
    std::string format(const std::string& templ) const;

    virtual std::string toHtml() { return {}; }
    virtual std::string toXml() { return {}; }
    virtual std::string toText() { return {}; }

    // Text made safe for XML and HTML element content: "&", "<" and ">"
    // become entities, bytes that are not valid UTF-8 and control characters
    // that XML forbids become U+FFFD, so any name or status text keeps the
    // file well-formed.
    static std::string markupEscape(const std::string& text);

protected:
    // The text form of a record, one line whatever its fields hold: format()
    // with every line break (lineBreakAt) in a value written as a blank, so
    // that a name pasted with a line break cannot split the record.
    std::string formatLine(const std::string& templ) const;
    // The HTML and XML forms: `before` + the escaped RESULT + `after`, then
    // filled in like format() with every value escaped. Reading RESULT adds
    // it when missing, as field() does.
    std::string formatMarkup(const std::string& before, const std::string& after);

private:
    enum class Fill { Plain, Markup, Line };
    std::string fill(const std::string& templ, Fill how) const;

    platform::SystemTime time_;
    int tag_;
    std::map<std::string, std::string> fields_;
};

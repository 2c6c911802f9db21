// The process-wide action log: one record per action run, in memory only
// (limit 50), written out by the window's exports. Action threads add to it
// while the GUI thread reads it; lock as LCBaseLog's.
#pragma once

#include "logs/LCActionRecord.h"
#include "logs/LCBaseLog.h"

class LCActionLog : public LCBaseLog<LCActionRecord>
{
public:
    static LCActionLog* instance();

    explicit LCActionLog(const LCOptions* options = nullptr) : LCBaseLog(options) {}

protected:
    void writeText(std::ostream& out, std::size_t n) override;
    void writeHtmlTableHead(std::ostream& out) override;
    void writeHtmlRows(std::ostream& out, std::size_t n) override;
    void writeXml(std::ostream& out, std::size_t n) override;
};

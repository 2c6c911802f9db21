// Measures what must grow linearly with its input, at doubling sizes, so
// that a cost growing with the square of the input shows as a rising
// ns_per_byte column:
//   save      writing a document of N nested elements (as a monitor of a
//             hand-edited file may hold them) to text;
//   name      loading a group whose name is N bytes long: the file read as
//             XML, its nesting checked, the group made with its map caption
//             wrapped by the map font's metrics (offscreen).
// One line per size:
//   save depth=… bytes=… ms=… ns_per_byte=…
//   name bytes=… ms=… ns_per_byte=…
// Options: --steps K (5 doublings), --depth N (12500), --name N (1 MB).
#include "BenchSupport.h"

#include "common/LCProjectDepth.h"
#include "common/LCXmlDocument.h"
#include "model/LNGroup.h"
#include "model/LNTextMeasurer.h"
#include "views/QtTextMeasurer.h"

#include <QApplication>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

void benchSave(int depth)
{
    LCXmlDocument doc;
    LCXmlElement e = doc.createRoot("NetProject").appendChild("Monitor");
    for (int i = 0; i < depth; ++i)
        e = e.appendChild("x");
    const Clock::time_point start = Clock::now();
    const std::string text = doc.toString();
    const double ms = msSince(start);
    std::printf("save depth=%d bytes=%zu ms=%.1f ns_per_byte=%.1f\n", depth, text.size(), ms,
                ms * 1e6 / static_cast<double>(text.size()));
}

void benchName(std::size_t bytes)
{
    const std::string xml = "<NetProject><Group id=\"5\" xpos=\"0\" ypos=\"0\" name=\"" + std::string(bytes, 'n') +
                            "\"/><Connections/></NetProject>";
    const Clock::time_point start = Clock::now();
    LCXmlDocument doc;
    doc.parse(xml);
    const std::string fault = LCProjectDepth::fault(doc.root());
    const LNGroup group(5, doc.root().firstChild().attribute("name"));
    const double ms = msSince(start);
    if (!fault.empty() || group.caption().empty())
        std::printf("unexpected: %s\n", fault.c_str());
    std::printf("name bytes=%zu ms=%.1f ns_per_byte=%.1f\n", bytes, ms, ms * 1e6 / static_cast<double>(bytes));
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    int fakeArgc = 1;
    QApplication app(fakeArgc, argv);
    int steps = 5;
    int depth = 12500;
    int name = 1 << 20;
    if (!bench::parseIntOptions(argc, argv, {{"--steps", &steps}, {"--depth", &depth}, {"--name", &name}}))
        return 2;
    const QtTextMeasurer measurer;
    LNTextMeasurer::install(&measurer);
    for (int k = 0; k < steps; ++k)
        benchSave(depth << k);
    for (int k = 0; k < steps; ++k)
        benchName(static_cast<std::size_t>(name) << k);
    LNTextMeasurer::install(nullptr);
    return 0;
}

// The pages of the network kinds: ICMP, TCP port, HTTP, FTP and the four
// mail and terminal kinds whose page is their port.
#include "forms/MonitorPages.h"
#include "forms/TFrmMonitorProp.h"

#include "forms/MonitorPropRules.h"
#include "model/LNEnums.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSpinBox>

namespace MonitorPages {

namespace {

// An edit the page keeps but does not show: its value passes through an edit
// unchanged.
QLineEdit* hiddenEdit(QWidget* page, const std::string& name)
{
    // The edit gets the page as its parent, so the page deletes it. It is never added to a layout
    // and is hidden. It still carries the text of the row it is given to.
    auto* edit = new QLineEdit(page);
    edit->setObjectName(QString::fromStdString(name));
    edit->hide();
    return edit;
}

// "true" for the list's first item, "false" for its second.
ParamRow firstItemParam(const char* key, QComboBox* box)
{
    // Only the exact text "true" selects item 0; anything else selects item 1, including an empty
    // or unknown value. Reading always gives "true" or "false", never empty: with nothing selected
    // the index is -1, which reads as "false".
    return {key, [box](const std::string& v) { box->setCurrentIndex(v == "true" ? 0 : 1); },
            [box]() -> std::optional<std::string> { return std::string(box->currentIndex() == 0 ? "true" : "false"); }};
}

} // namespace

void buildNetwork(const Hooks& hooks, KindRows& rows)
{
    RowKit kit;
    // The Internet group's page is made first. It takes no rows here, and its returned page is not
    // used.
    hooks.page(TFrmMonitorProp::InternetRow, "tabInternet");

    QWidget* p = hooks.page(MonitorIcmp, "tabICMP");
    title(p, "lblICMPTitle", "ICMP ping probe");
    // The check's own ranges: what the fields take, the check runs. Each a
    // box as wide as its digits, its unit beside it.
    const auto icmpNumber = [&kit, p](const char* name, Caption caption, LEParamRules::Range range, int digits,
                                      const char* unit) {
        // Each call puts one line on the page and returns the spin box for its row. With a null
        // unit the line holds only the box. Otherwise a label named after the box plus "Unit"
        // follows it, e.g. edtPacketSizeUnit.
        QSpinBox* spin = numberOf(p, name, range);
        fitDigits(spin, digits);
        std::vector<QWidget*> parts{spin};
        if (unit)
            parts.push_back(lineLabel(p, (std::string(name) + "Unit").c_str(), unit));
        kit.line(p, caption, parts);
        return spin;
    };
    // The elements of a braced list are evaluated left to right, so the three lines are added in
    // row order: retry count, TTL, then packet size.
    rows[MonitorIcmp] = {
        spinParam("retryCount", icmpNumber("edtRetryCountICMP", {"lblRetryCountICMP", "Retry Count:"},
                                           LEParamRules::kRetryCount, 3, nullptr)),
        spinParam("ttl", icmpNumber("edtTTL", {"lblTTL", "TTL:"}, LEParamRules::kTtl, 3, nullptr)),
        spinParam("packetSize", icmpNumber("edtPacketSize", {"lblPacketSize", "Packet Size:"},
                                           LEParamRules::kPacketSize, 5, "bytes")),
    };

    p = hooks.page(MonitorTcp, "tabTCP");
    title(p, "lblTCPTitle", "TCP port probe");
    auto* tcp = kit.list(p, "cboServerPortTCP", {"lblServerPortTCP", "Server Port:"}, {}, true);
    // The items follow kTcpPorts in order. The row's writer and reader go through selectTcpPort
    // and tcpPortOf rather than reading the index themselves.
    for (const auto& port : MonitorPropRules::kTcpPorts)
        tcp->addItem(port.text);
    rows[MonitorTcp] = {{"serverPort", [tcp](const std::string& v) { selectTcpPort(tcp, v); },
                         [tcp]() -> std::optional<std::string> { return tcpPortOf(tcp); }}};

    p = hooks.page(MonitorHttp, "tabHTTP");
    title(p, "lblHTTPTitle", "HTTP probe");
    // There is no visible port field. The stored serverPort goes into this hidden edit and is read
    // back from it.
    auto* httpPort = hiddenEdit(p, "edtServerPortHTTP");
    auto* request = kit.text(p, "edtRequestURLHTTP", {"lblRequestURLHTTP", "Request URL:"});
    kit.label(p, "lblCheckContentHTTP", "Check content", true);
    // Item 0 ("contains", and "all" below) is the one firstItemParam stores as "true".
    auto* contain = listOf(p, "cmbContainHTTP", {"contains", "not contains"});
    auto* all = listOf(p, "cmbAllHTTP", {"all", "any"});
    kit.line(p, {"lblCheckHTTP", "Check will succeed if page"},
             {contain, all, lineLabel(p, "lblOfStringsHTTP", "of the strings:")});
    auto* search = kit.add(p, "edtSearchHTTP", {"lblSearchHTTP", "Strings:"}, new QPlainTextEdit(p));
    rows[MonitorHttp] = {textParam("serverPort", httpPort), textParam("request", request),
                         memoParam("searchString", search), firstItemParam("contain", contain),
                         firstItemParam("all", all)};

    p = hooks.page(MonitorFtp, "tabFTP");
    title(p, "lblFTPTitle", "FTP probe");
    auto* ftpPort = hiddenEdit(p, "edtServerPortFTP");
    auto* ftpUser = kit.text(p, "edtUserNameFTP", {"lblUserNameFTP", "User:"});
    auto* ftpPassword = kit.text(p, "edtUserPasswordFTP", {"lblUserPasswordFTP", "Password:"});
    // The password is only masked on screen; the row reads and writes the edit's plain text.
    ftpPassword->setEchoMode(QLineEdit::Password);
    // Held in clear under its own name; the project file stores it
    // scrambled (LNMonitorXml).
    rows[MonitorFtp] = {textParam("serverPort", ftpPort), textParam("usrName", ftpUser),
                        textParam("usrPassword", ftpPassword)};

    struct MailPage
    {
        int kind;
        const char* suffix;
        const char* title;
    };
    const MailPage mail[] = {{MonitorSmtp, "SMTP", "SMTP probe"},
                             {MonitorPop3, "POP", "POP3 probe"},
                             {MonitorImap, "IMAP", "IMAP probe"},
                             {MonitorTelnet, "Telnet", "Telnet probe"}};
    // The object names are built from the suffix. For SMTP they are tabSMTP, lblSMTPTitle,
    // edtServerPortSMTP, lblServerPortSMTP, edtLoginSMTP and edtPassSMTP; POP3's suffix is "POP",
    // so its page is tabPOP.
    for (const MailPage& m : mail) {
        const std::string k = m.suffix;
        p = hooks.page(m.kind, ("tab" + k).c_str());
        title(p, ("lbl" + k + "Title").c_str(), m.title);
        // The five-digit width fits port numbers up to 65535.
        auto* port = kit.number(p, ("edtServerPort" + k).c_str(), {("lblServerPort" + k).c_str(), "Server Port:"}, 5);
        // rows is indexed by the kind itself, so each kind's value must be a valid index into it.
        // Login and password have no visible field; their stored values go into hidden edits and
        // are read back from them.
        rows[static_cast<std::size_t>(m.kind)] = {textParam("serverPort", port),
                                                  textParam("login", hiddenEdit(p, "edtLogin" + k)),
                                                  textParam("password", hiddenEdit(p, "edtPass" + k))};
    }
}

} // namespace MonitorPages

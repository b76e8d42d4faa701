// The System Info report of the main form, through fake system queries, a fake registry
// and recorded message boxes.

#include "app/Main.h"
#include "platform/api/Dialogs.h"
#include "platform/api/Registry.h"
#include "platform/api/SystemInfo.h"
#include "platform/base/Exceptions.h"
#include "support/FakeBackends.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMessageBox>
#include <QTimer>

#include <algorithm>
#include <functional>

using namespace platform;

namespace {

// Each test sets what the fake system queries and registry will answer, runs the report by the
// tray icon's double click or the menu item, and checks the text handed to the message box.
// Registry reads are logged into the same list as the system calls, so one comparison covers the
// order of both. Boxes pile up in the fake, so a test that runs report() again clears them first.
// The last test does without this fixture and opens a real Qt box, watched by a timer while it is
// open.
class SysInfoReport : public ::testing::Test {
protected:
    // The form is created last, when the fakes already hold their values and the observer is in
    // place.
    SysInfoReport()
    {
        setThreads({97, 0, 0, 0});
        m_registry.setReadObserver([this](const std::string& key, const std::string& value) {
            m_system.calls.push_back("read " + key + " " + value);
        });
        m_form = std::make_unique<TForm1>();
    }

    // The type can be changed to provoke a registry error. The bytes are stored as given, so a
    // short value can be tested too.
    void setThreads(std::vector<BYTE> bytes, DWORD type = REG_BINARY)
    {
        m_registry.setValue(HKEY_DYN_DATA, "PerfStats\\StatData", "KERNEL\\Threads", type,
                            std::move(bytes));
    }

    // The text of the one box the report showed.
    std::string report()
    {
        m_form->TrayIcon1DblClick(m_form.get());
        // This is a non-fatal check because a function that returns a value cannot use ASSERT. The
        // empty case is then handled below, since back() on an empty vector is undefined.
        EXPECT_EQ(m_dialogs.boxes.size(), 1u);
        return m_dialogs.boxes.empty() ? std::string() : m_dialogs.boxes.back().text;
    }

    // The fakes are declared first because the references below bind to their members, and because
    // members are destroyed in reverse order, so the form goes while the fakes still exist.
    FakeBackends m_fakes;
    FakeSystemInfo& m_system = m_fakes.systemInfo;
    FakeDialogs& m_dialogs = m_fakes.dialogs;
    InProcessRegistry& m_registry = m_fakes.registry;
    std::unique_ptr<TForm1> m_form;
};

// Line i (0-based) of a report split at its CR LF pairs.
std::vector<std::string> lines(const std::string& text)
{
    std::vector<std::string> result;
    std::size_t start = 0;
    // Each turn takes the text up to the next pair and then steps over its two characters. What
    // remains is added after the loop even when empty, so n pairs give n + 1 lines and an empty
    // text gives one empty line.
    for (std::size_t at; (at = text.find("\r\n", start)) != std::string::npos; start = at + 2)
        result.push_back(text.substr(start, at - start));
    result.push_back(text.substr(start));
    return result;
}

} // namespace

TEST_F(SysInfoReport, TheExampleMachineByteForByte)
{
    EXPECT_EQ(report(), "Windows 95\r\nRelease 4.0   Build 950\r\n\r\nProcessor:  Pentium\r\n"
                        "Physical Memory:  32768 Kb\r\nAvailable Memory:  1024 Kb\r\n\r\n"
                        "Threads:  97");
    const FakeDialogs::Box& box = m_dialogs.boxes[0];
    EXPECT_EQ(box.owner, 0u);
    EXPECT_EQ(box.caption, "Quorvane System Info");
    EXPECT_EQ(box.flags, MB_OK | MB_ICONINFORMATION | MB_SETFOREGROUND);
    const std::vector<std::string> order = {"GetVersionExA", "GetSystemInfo", "GlobalMemoryStatus",
                                            "read PerfStats\\StatData KERNEL\\Threads"};
    EXPECT_EQ(m_system.calls, order);
    // The caller must fill in the structure's size before GetVersionExA: five 4-byte fields and a
    // 128-character string make 148.
    EXPECT_EQ(m_system.sizeGiven, 148u);
    EXPECT_FALSE(m_form->SysInfoBusy);
    // The key opened for the thread count must be closed again by the time the report is done.
    EXPECT_EQ(m_registry.openHandleCount(), 0u);
}

TEST_F(SysInfoReport, VersionLine)
{
    struct Case {
        DWORD major, minor, build;
        const char* line;
    };
    // The build is the low 16 bits read as unsigned, so all ones give 65535 and not -1, whereas
    // the major number is printed as signed 32-bit. The minor number is a plain integer: 10 stays
    // "4.10".
    const Case cases[] = {
        {4, 10, 222, "Release 4.10   Build 222"},
        {4, 0, 0x04000000u | 950u, "Release 4.0   Build 950"}, // high word dropped
        {4, 0, 0xFFFFFFFFu, "Release 4.0   Build 65535"},
        {6, 18, 44, "Release 6.18   Build 44"},
        {0x80000000u, 0, 0, "Release -2147483648.0   Build 0"}, // signed 32-bit, as given
    };
    for (const Case& c : cases) {
        m_dialogs.boxes.clear();
        m_system.major = c.major;
        m_system.minor = c.minor;
        m_system.build = c.build;
        EXPECT_EQ(lines(report()).at(1), c.line);
    }
}

TEST_F(SysInfoReport, SystemNames)
{
    struct Case {
        DWORD platformId;
        const char* name;
    };
    // An unlisted number gives an empty name and no error, so the other lines keep their places.
    const Case cases[] = {{VER_PLATFORM_WIN32s, "Windows 3.1"},
                          {VER_PLATFORM_WIN32_WINDOWS, "Windows 95"},
                          {VER_PLATFORM_WIN32_NT, "Windows NT"},
                          {VER_PLATFORM_LINUX, "Linux"},
                          {3, ""},
                          {0xFFFFFFFFu, ""}};
    for (const Case& c : cases) {
        m_dialogs.boxes.clear();
        m_system.platformId = c.platformId;
        EXPECT_EQ(lines(report()).at(0), c.name) << c.platformId;
    }
    // An unlisted platform: the report begins with its line break.
    EXPECT_EQ(m_dialogs.boxes[0].text.substr(0, 10), "\r\nRelease ");
}

TEST_F(SysInfoReport, ProcessorLine)
{
    struct Case {
        DWORD processors, type;
        const char* line;
    };
    // The count appears when it is above one, so 0 and 1 both leave it out. An unlisted type
    // leaves the name blank but keeps the spaces before it, as in "Processor:  4 ".
    const Case cases[] = {
        {1, PROCESSOR_INTEL_486, "Processor:  80486"},
        {2, PROCESSOR_INTEL_PENTIUM, "Processor:  2 Pentium"},
        {1, 9, "Processor:  "},
        {4, 9, "Processor:  4 "},
        {1, PROCESSOR_INTEL_386, "Processor:  80386"},
        {1, PROCESSOR_MIPS_R4000, "Processor:  MIPS R4000"},
        {2, PROCESSOR_ALPHA_21064, "Processor:  2 ALPHA 21064"},
        {24, PROCESSOR_AMD_X8664, "Processor:  24 x86-64"},
        {8, PROCESSOR_ARM64, "Processor:  8 ARM64"},
        {0, PROCESSOR_INTEL_486, "Processor:  80486"},
    };
    for (const Case& c : cases) {
        m_dialogs.boxes.clear();
        m_system.processors = c.processors;
        m_system.processorType = c.type;
        EXPECT_EQ(lines(report()).at(3), c.line);
    }
}

TEST_F(SysInfoReport, MemoryInKilobytesRoundedDown)
{
    struct Case {
        std::uint64_t total, available;
        const char* physical;
        const char* availableLine;
    };
    // Bytes are divided by 1024 and the rest dropped: 1023 gives 0 and 2047 gives 1. The
    // 4294967296 case is 2 to the power 32, which would become 0 if cut to 32 bits before
    // dividing. The last case comes to 4294967296 Kb, above the signed limit, so 2147483647 is
    // shown.
    const Case cases[] = {
        {33554432, 1023, "Physical Memory:  32768 Kb", "Available Memory:  0 Kb"},
        {2147483648ull, 2047, "Physical Memory:  2097152 Kb", "Available Memory:  1 Kb"},
        {4294967296ull, 4294966272ull, "Physical Memory:  4194304 Kb",
         "Available Memory:  4194303 Kb"},
        {25275953152ull, 24522227712ull, "Physical Memory:  24683548 Kb",
         "Available Memory:  23947488 Kb"},
        // Beyond what 32 bits hold in kilobytes: the largest number, never a negative one.
        {1ull << 42, 0, "Physical Memory:  2147483647 Kb", "Available Memory:  0 Kb"},
    };
    for (const Case& c : cases) {
        m_dialogs.boxes.clear();
        m_system.totalPhys = c.total;
        m_system.availPhys = c.available;
        const std::vector<std::string> l = lines(report());
        EXPECT_EQ(l.at(4), c.physical);
        EXPECT_EQ(l.at(5), c.availableLine);
    }
}

TEST_F(SysInfoReport, EightLinesSevenBreaksNoTrailingBreak)
{
    // Both numbers are unlisted, so two names are blank, and still no line may drop out.
    m_system.platformId = 77;
    m_system.processorType = 9;
    const std::string text = report();
    EXPECT_EQ(lines(text).size(), 8u);
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 7);
    // Seven of each character, together with eight pieces split at the pairs, rule out a lone CR
    // or LF.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\r'), 7);
    EXPECT_NE(text.back(), '\n');
    EXPECT_EQ(lines(text).at(2), "");
    EXPECT_EQ(lines(text).at(6), "");
}

TEST_F(SysInfoReport, ThreadCountIsSigned32BitLittleEndian)
{
    // The low byte comes first: 0x2C is 44, plus 1 x 256, makes 300.
    setThreads({0x2C, 0x01, 0, 0});
    EXPECT_EQ(lines(report()).at(7), "Threads:  300");
    m_dialogs.boxes.clear();
    setThreads({0xFF, 0xFF, 0xFF, 0xFF});
    EXPECT_EQ(lines(report()).at(7), "Threads:  -1");
}

TEST_F(SysInfoReport, WithoutTheStatisticTheCountIsLeftBlank)
{
    m_registry.removeValue(HKEY_DYN_DATA, "PerfStats\\StatData", "KERNEL\\Threads");
    EXPECT_EQ(lines(report()).at(7), "Threads:  ");
    m_dialogs.boxes.clear();
    // Two bytes are too few for a 32-bit count, so the line stays blank rather than showing 5.
    setThreads({5, 0});
    EXPECT_EQ(lines(report()).at(7), "Threads:  ");
}

TEST_F(SysInfoReport, ARegistryErrorShowsNoReportAndLeavesTheCommandUsable)
{
    // The four bytes are fine, but the wrong type raises an exception, unlike a missing or short
    // value.
    setThreads({1, 0, 0, 0}, REG_DWORD);
    EXPECT_THROW(m_form->TrayIcon1DblClick(m_form.get()), ERegistryException);
    EXPECT_TRUE(m_dialogs.boxes.empty());
    // The flag must be cleared on the way out of the exception too, or the command would ignore
    // each later choice.
    EXPECT_FALSE(m_form->SysInfoBusy);
    EXPECT_EQ(m_registry.openHandleCount(), 0u);

    setThreads({1, 0, 0, 0});
    m_form->TrayIcon1DblClick(m_form.get());
    EXPECT_EQ(m_dialogs.boxes.size(), 1u);
}

namespace {

// A box that stays "open" while a callback runs, as the real one runs its own loop.
class ReenteringDialogs final : public IDialogs {
public:
    int messageBox(HWND, const std::string& text, const std::string&, UINT) override
    {
        // The text is stored before the callback runs, so a nested box would be counted after the
        // one that led to it.
        texts.push_back(text);
        // Calling an empty std::function throws, so a test may leave the callback unset.
        if (whileOpen)
            whileOpen();
        return IDOK;
    }
    std::function<void()> whileOpen;
    std::vector<std::string> texts;
};

} // namespace

TEST_F(SysInfoReport, TheMenuItemRunsItAndASecondChoiceWhileOpenDoesNothing)
{
    ReenteringDialogs dialogs;
    // For the length of this test the boxes go here and not to the fixture's fake, so
    // dialogs.texts is what gets counted.
    ScopedBackend<IDialogs> scope(dialogs);
    bool busyWhileOpen = false;
    dialogs.whileOpen = [&] {
        busyWhileOpen = m_form->SysInfoBusy;
        // This chooses the item again from inside its own open box. If the busy flag did not stop
        // it, each new box would run the callback again without end.
        m_form->SystemInfo1->Click();
    };
    m_form->SystemInfo1->Click();
    EXPECT_EQ(dialogs.texts.size(), 1u);
    EXPECT_TRUE(busyWhileOpen);
    EXPECT_FALSE(m_form->SysInfoBusy);

    // Closed: the item works again.
    dialogs.whileOpen = nullptr;
    m_form->SystemInfo1->Click();
    EXPECT_EQ(dialogs.texts.size(), 2u);
}

namespace {

// Qt also lists hidden top-level widgets, so visibility is tested as well. Null means the box has
// not opened yet or has closed.
QMessageBox* visibleBox()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible())
            return box;
    return nullptr;
}

} // namespace

TEST(SysInfoBox, TicksGoOnAndNothingIsBlockedWhileItIsOpen)
{
    FakeBackends fakes;
    InProcessRegistry& registry = fakes.registry;
    const auto qtDialogs = MakeQtDialogs();
    // The real boxes replace the fake ones from here on. Declared after both the fakes and
    // qtDialogs, this replacement is undone before either is destroyed.
    ScopedBackend<IDialogs> realBoxes(*qtDialogs);
    registry.setValue(HKEY_DYN_DATA, "PerfStats\\StatData", "KERNEL\\Threads", REG_BINARY,
                      {1, 0, 0, 0});
    registry.setValue(HKEY_DYN_DATA, "PerfStats\\StatData", "KERNEL\\CPUUsage", REG_BINARY,
                      {7, 0, 0, 0});
    int ticks = 0;
    registry.setReadObserver([&](const std::string&, const std::string& value) {
        // The comparison adds 1 or 0, so the report's own read of the thread count is not taken
        // for a timer tick.
        ticks += value == "KERNEL\\CPUUsage";
    });
    TForm1 form;
    form.Timer1->SetInterval(50);
    QString text;
    // Both start values fail the checks at the end, so a box that was not found cannot pass
    // unnoticed.
    int ticksWhileOpen = -1;
    bool modal = true;
    // The real box: wait for it, then for two ticks, then close it.
    QTimer poll;
    QElapsedTimer clock;
    clock.start();
    int ticksAtOpen = -1;
    // The double click below blocks until the box closes, so this runs from within the box's loop,
    // every 10 ms.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QMessageBox* box = visibleBox();
        if (!box)
            return;
        // Tick count, text and modality are taken once, when the box is first seen.
        if (ticksAtOpen < 0) {
            ticksAtOpen = ticks;
            text = box->text();
            // No owner: the box blocks no other window of the program.
            modal = QApplication::activeModalWidget() != nullptr || box->isModal();
        }
        // Two ticks at 50 ms take about a tenth of a second. After ten seconds the box is closed
        // anyway, so stopped ticks fail the test instead of hanging it.
        if (ticks >= ticksAtOpen + 2 || clock.elapsed() > 10000) {
            ticksWhileOpen = ticks - ticksAtOpen;
            // Ctrl+C copies title and text, as the old boxes did.
            QKeyEvent copy(QEvent::KeyPress, Qt::Key_C, Qt::ControlModifier, QStringLiteral("c"));
            QApplication::sendEvent(box, &copy);
            // The copy has to come before this, while the box is still open; accepting ends its
            // loop and lets the double click return.
            box->accept();
        }
    });
    poll.start(10);
    form.TrayIcon1DblClick(&form);
    EXPECT_GE(ticksWhileOpen, 2);
    EXPECT_FALSE(modal);
    // The box's text has single line feeds, where the report itself uses CR LF.
    EXPECT_TRUE(text.endsWith(QStringLiteral("\n\nThreads:  1"))) << text.toStdString();
    EXPECT_EQ(visibleBox(), nullptr);
    const QString rule = QStringLiteral("---------------------------\n");
    // The clipboard holds the title, the text and the button's caption, with a dashed line before,
    // between and after them.
    EXPECT_EQ(QApplication::clipboard()->text(), rule + QStringLiteral("Quorvane System Info\n") +
                                                     rule + text + QStringLiteral("\n") + rule +
                                                     QStringLiteral("OK\n") + rule);
}

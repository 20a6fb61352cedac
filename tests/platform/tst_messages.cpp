// The system message table: text for our own statuses and for kernel errno values.
#include "platform/Messages.h"

#include <QTest>
#include <cerrno>
#include <cstring>
#include <string.h>

using namespace platform;

// Each _data slot fills a table of rows, and QTest runs the slot of the same name once per row,
// reading the columns back with QFETCH.
class TestMessages : public QObject {
    Q_OBJECT

private slots:
    void ownStatusesHaveASentence_data();
    void ownStatusesHaveASentence();
    void outOfMemoryText();
    void posixStatusesCarryTheLibraryText_data();
    void posixStatusesCarryTheLibraryText();
    void unknownStatusesHaveNoText_data();
    void unknownStatusesHaveNoText();
    void truncatesToTheBuffer_data();
    void truncatesToTheBuffer();
    void noBufferWritesNothing();
};

void TestMessages::ownStatusesHaveASentence_data()
{
    QTest::addColumn<HResult>("status");
    QTest::newRow("S_OK") << S_OK;
    QTest::newRow("S_FALSE") << S_FALSE;
    QTest::newRow("E_POINTER") << E_POINTER;
    QTest::newRow("E_OUTOFMEMORY") << E_OUTOFMEMORY;
    QTest::newRow("E_INVALIDARG") << E_INVALIDARG;
}

void TestMessages::ownStatusesHaveASentence()
{
    QFETCH(HResult, status);
    char buffer[512];
    // Filling the buffer with 'x' first means strlen matches length only if FormatMessage wrote
    // its own terminator exactly at length.
    std::memset(buffer, 'x', sizeof buffer);
    const std::size_t length = FormatMessage(status, buffer, sizeof buffer);
    // More than one character leaves room for both the capital letter and the closing full stop
    // checked below.
    QVERIFY(length > 1);
    QCOMPARE(std::strlen(buffer), length);
    const QByteArray text(buffer);
    QVERIFY2(QChar::isUpper(text.front()), buffer);
    // A single full stop, at the end, means the text is exactly one sentence.
    QVERIFY2(text.endsWith('.') && text.count('.') == 1, buffer);
    QVERIFY2(!text.contains('\n'), buffer);
}

void TestMessages::outOfMemoryText()
{
    // The text the program shows when an identifier cannot be written out.
    char buffer[256];
    // The returned length is ignored; the comparison relies on the text and its terminator fitting
    // in 256 bytes.
    FormatMessage(E_OUTOFMEMORY, buffer, sizeof buffer);
    QCOMPARE(QByteArray(buffer),
             QByteArray("Not enough memory is available to complete this operation."));
}

void TestMessages::posixStatusesCarryTheLibraryText_data()
{
    QTest::addColumn<int>("error");
    QTest::newRow("EIO") << EIO;
    QTest::newRow("EPERM") << EPERM;
    QTest::newRow("ENOSYS") << ENOSYS;
    QTest::newRow("EAGAIN") << EAGAIN;
    QTest::newRow("ENOMEM") << ENOMEM;
    QTest::newRow("EFAULT") << EFAULT;
    QTest::newRow("EHWPOISON (highest)") << EHWPOISON;
}

void TestMessages::posixStatusesCarryTheLibraryText()
{
    QFETCH(int, error);
    // strerrordesc_np, a glibc extension, returns the untranslated description, or null for a
    // number it does not know; FormatMessage must give the same bytes and return their length.
    const char *expected = strerrordesc_np(error);
    QVERIFY(expected != nullptr);
    char buffer[256];
    QCOMPARE(FormatMessage(HResultFromErrno(error), buffer, sizeof buffer), std::strlen(expected));
    QCOMPARE(QByteArray(buffer), QByteArray(expected));
}

void TestMessages::unknownStatusesHaveNoText_data()
{
    QTest::addColumn<HResult>("status");
    // Each row is a status FormatMessage must not describe: failures and successes outside its own
    // set, errno values without the bit pattern HResultFromErrno makes, and errno numbers 4000 and
    // 0 even in that form.
    QTest::newRow("other facility failure") << static_cast<HResult>(0x80004005);
    QTest::newRow("arbitrary failure") << static_cast<HResult>(0x8BADF00D);
    QTest::newRow("other success") << HResult{2};
    QTest::newRow("errno without failure bit") << static_cast<HResult>(0x00A00000 | EIO);
    QTest::newRow("errno unknown to the library") << HResultFromErrno(4000);
    QTest::newRow("errno 0") << HResultFromErrno(0);
    QTest::newRow("errno in another facility") << static_cast<HResult>(0x80070000 | EIO);
}

void TestMessages::unknownStatusesHaveNoText()
{
    QFETCH(HResult, status);
    char buffer[64];
    std::memset(buffer, 'x', sizeof buffer);
    QCOMPARE(FormatMessage(status, buffer, sizeof buffer), std::size_t{0});
    QCOMPARE(buffer[0], '\0'); // an empty string, not stale bytes
    // Only the first byte changes, so for an unknown status nothing past the terminator is
    // written.
    QCOMPARE(buffer[1], 'x');
}

void TestMessages::truncatesToTheBuffer_data()
{
    QTest::addColumn<HResult>("status");
    QTest::addColumn<std::size_t>("size");

    const HResult own = E_OUTOFMEMORY;
    const HResult posix = HResultFromErrno(EIO);
    char probe[512];
    // Lengths are measured here so the "one short" and "exact" rows follow the table's text; with
    // a text of length L, size L cuts one character and L + 1 fits it all.
    const std::size_t ownLength = FormatMessage(own, probe, sizeof probe);
    const std::size_t posixLength = FormatMessage(posix, probe, sizeof probe);

    QTest::newRow("own, size 1") << own << std::size_t{1};
    QTest::newRow("own, size 2") << own << std::size_t{2};
    QTest::newRow("own, size 10") << own << std::size_t{10};
    QTest::newRow("own, one short") << own << ownLength;
    QTest::newRow("own, exact") << own << ownLength + 1;
    QTest::newRow("own, roomy") << own << ownLength + 20;
    QTest::newRow("posix, size 1") << posix << std::size_t{1};
    QTest::newRow("posix, size 6") << posix << std::size_t{6};
    QTest::newRow("posix, one short") << posix << posixLength;
    QTest::newRow("posix, exact") << posix << posixLength + 1;
}

void TestMessages::truncatesToTheBuffer()
{
    QFETCH(HResult, status);
    QFETCH(std::size_t, size);

    char full[512];
    // whole is the untruncated text without its terminator, the reference for every size; it must
    // not be empty.
    const QByteArray whole(full, static_cast<qsizetype>(FormatMessage(status, full, sizeof full)));
    QVERIFY(!whole.isEmpty());

    // Guard bytes after the buffer show any write past its end.
    QByteArray buffer(static_cast<qsizetype>(size) + 16, '#');
    const std::size_t written = FormatMessage(status, buffer.data(), size);
    // Example: size 1 keeps 0 characters and only the terminator, size 10 keeps 9, and size L + 20
    // keeps all L.
    const std::size_t expected = std::min(static_cast<std::size_t>(whole.size()), size - 1);
    QCOMPARE(written, expected);
    QCOMPARE(buffer.left(static_cast<qsizetype>(written)),
             whole.left(static_cast<qsizetype>(written)));
    QCOMPARE(buffer.at(static_cast<qsizetype>(written)), '\0');
    // The 16 bytes from size on must still be '#', so nothing was written beyond the given size.
    QCOMPARE(buffer.mid(static_cast<qsizetype>(size)), QByteArray(16, '#'));
}

void TestMessages::noBufferWritesNothing()
{
    char buffer[4] = {'#', '#', '#', '#'};
    // Size 0 must write nothing, not even a terminator, and return 0.
    QCOMPARE(FormatMessage(E_OUTOFMEMORY, buffer, 0), std::size_t{0});
    QCOMPARE(buffer[0], '#');
    // A null buffer returns 0 even with a nonzero size.
    QCOMPARE(FormatMessage(E_OUTOFMEMORY, nullptr, 64), std::size_t{0});
}

QTEST_APPLESS_MAIN(TestMessages)
#include "tst_messages.moc"

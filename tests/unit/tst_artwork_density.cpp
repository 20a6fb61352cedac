// The artwork on screen at one and at two device pixels per pixel: the window icon, the New
// glyph and the About picture show the pixels drawn for that density, at the same size in
// the layout. Run twice, with QT_SCALE_FACTOR 1 and 2 (see CMakeLists.txt).
#include "StampwellAbout.h"
#include "StampwellMain.h"
#include "TestMain.h"
#include "toolkit/qt/Resources.h"

#include <QImage>

namespace {

// The picture as the generator wrote it, read from its file rather than from the executable.
QImage Drawn(const QString &name)
{
    return QImage(QStringLiteral(STAMPWELL_ARTWORK_DIR "/%1.xpm").arg(name))
        .convertToFormat(QImage::Format_ARGB32);
}

// The name of the picture drawn for this screen's density.
QString ForDensity(const QString &name)
{
    return qApp->devicePixelRatio() >= 2.0 ? name + QStringLiteral("@2x") : name;
}

// Where `drawn` is not the colour of its bottom-left pixel, `shown` must have exactly its
// pixels; where it is, `shown` must be see-through (a colour-keyed picture) or the same.
QString Mismatch(const QImage &shownAny, const QImage &drawn, bool keyed)
{
    const QImage shown = shownAny.convertToFormat(QImage::Format_ARGB32);
    if (shown.size() != drawn.size())
        return QStringLiteral("shown %1x%2 device pixels, drawn %3x%4")
            .arg(shown.width())
            .arg(shown.height())
            .arg(drawn.width())
            .arg(drawn.height());
    const QRgb key = drawn.pixel(0, drawn.height() - 1);
    for (int y = 0; y < drawn.height(); ++y) {
        for (int x = 0; x < drawn.width(); ++x) {
            const QRgb want = drawn.pixel(x, y);
            const QRgb got = shown.pixel(x, y);
            const bool ok = keyed && want == key ? qAlpha(got) == 0 : got == want;
            if (!ok)
                return QStringLiteral("pixel %1,%2 is #%3, drawn #%4")
                    .arg(x)
                    .arg(y)
                    .arg(got, 8, 16, QLatin1Char('0'))
                    .arg(want, 8, 16, QLatin1Char('0'));
        }
    }
    return {};
}

} // namespace

class TestArtworkDensity : public QObject {
    Q_OBJECT

private slots:
    void screenHasTheDensityAskedFor();
    void windowIconAtEachSize_data();
    void windowIconAtEachSize();
    void newGlyph();
    void aboutPicture();
};

void TestArtworkDensity::screenHasTheDensityAskedFor()
{
    const double asked = qEnvironmentVariableIntValue("QT_SCALE_FACTOR");
    QCOMPARE(qApp->devicePixelRatio(), asked == 0 ? 1.0 : asked);
}

void TestArtworkDensity::windowIconAtEachSize_data()
{
    QTest::addColumn<int>("size");
    QTest::newRow("16") << 16;
    QTest::newRow("32") << 32;
}

void TestArtworkDensity::windowIconAtEachSize()
{
    QFETCH(int, size);
    const QString name = QStringLiteral("MAINICON-%1").arg(size);
    // The icon group main() gives the application as its window icon.
    const QPixmap shown =
        toolkit::LoadIcon("MAINICON").pixmap(QSize(size, size), qApp->devicePixelRatio());
    QCOMPARE(shown.deviceIndependentSize().toSize(), QSize(size, size));
    const QString mismatch = Mismatch(shown.toImage(), Drawn(ForDensity(name)), false);
    QVERIFY2(mismatch.isEmpty(), qPrintable(ForDensity(name) + ": " + mismatch));
}

void TestArtworkDensity::newGlyph()
{
    TfrmStampwellMain form(nullptr);
    const toolkit::TBitBtnPeer *button = form.BtnNew->Peer();
    QCOMPARE(button->iconSize(), QSize(16, 16));
    const QPixmap shown = button->icon().pixmap(button->iconSize(), qApp->devicePixelRatio());
    const QString name = ForDensity(QStringLiteral("NEWGLYPH-16"));
    const QString mismatch = Mismatch(shown.toImage(), Drawn(name), true);
    QVERIFY2(mismatch.isEmpty(), qPrintable(name + ": " + mismatch));
}

void TestArtworkDensity::aboutPicture()
{
    TfrmStampwellAbout about(toolkit::Application);
    const QPixmap shown = about.Image1->Peer()->pixmap();
    QCOMPARE(shown.deviceIndependentSize().toSize(), QSize(32, 32));
    QCOMPARE(about.Image1->Peer()->size(), QSize(32, 32));
    const QString name = ForDensity(QStringLiteral("ABOUT-32"));
    const QString mismatch =
        Mismatch(shown.toImage(), Drawn(name), about.Image1->Peer()->Transparent());
    QVERIFY2(mismatch.isEmpty(), qPrintable(name + ": " + mismatch));
}

STAMPWELL_TEST_MAIN(TestArtworkDensity)
#include "tst_artwork_density.moc"

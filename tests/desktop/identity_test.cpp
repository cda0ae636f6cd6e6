// The program's name, version and icon, as the application and the icon files carry them.
#include "Application.h"
#include "Form1.h"

#include <QFile>
#include <QIcon>
#include <QImage>
#include <QImageReader>
#include <QSet>
#include <QTest>
#include <QtEndian>

namespace {

// The icon's images, in the folder that QUARNEL_TEST_ICONS names.
QString iconFile(const QString& name) {
    // If the variable is unset, the path is just a slash and the name.
    return qEnvironmentVariable("QUARNEL_TEST_ICONS") + QLatin1Char('/') + name;
}

// QImage counts images of different formats as unequal even when they look the same, so both sides
// of a comparison pass through here. ARGB32 is also the layout of the colour constants below.
QImage pixels(const QImage& image) {
    return image.convertToFormat(QImage::Format_ARGB32);
}

QImage pngImage(const char* name) {
    return pixels(QImage(iconFile(QString::fromLatin1(name))));
}

// Icons have a mask, not shades of transparency: every pixel is opaque or fully transparent.
bool hasMaskOnly(const QImage& image) {
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const int alpha = qAlpha(image.pixel(x, y));
            if (alpha != 0 && alpha != 255) {
                return false;
            }
        }
    }
    return true;
}

// Transparent pixels are left out, as their colour is never seen. Every value returned therefore
// has alpha 0xFF.
QSet<QRgb> opaqueColours(const QImage& image) {
    QSet<QRgb> colours;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(image.pixel(x, y)) == 255) {
                colours.insert(image.pixel(x, y));
            }
        }
    }
    return colours;
}

// The alpha byte is part of each value, to match what opaqueColours returns: 0x00800000 would not
// be found here.
const QSet<QRgb> sixteenColours{
    0xFF000000, 0xFF800000, 0xFF008000, 0xFF808000, 0xFF000080, 0xFF800080, 0xFF008080, 0xFFC0C0C0,
    0xFF808080, 0xFFFF0000, 0xFF00FF00, 0xFFFFFF00, 0xFF0000FF, 0xFFFF00FF, 0xFF00FFFF, 0xFFFFFFFF,
};
constexpr QRgb cyan = 0xFF00FFFF;
constexpr QRgb white = 0xFFFFFFFF;
constexpr QRgb black = 0xFF000000;

} // namespace

class IdentityTest : public QObject {
    Q_OBJECT

private slots:
    void theApplicationBearsTheProgramsNameAndVersion() {
        QCOMPARE(QApplication::applicationName(), QStringLiteral("quarnel_test"));
        QCOMPARE(QApplication::applicationDisplayName(), QStringLiteral("quarnel_test"));
        QCOMPARE(QApplication::applicationVersion(), QStringLiteral("1.00"));
        QCOMPARE(QGuiApplication::desktopFileName(), QStringLiteral("quarnel_test"));
    }

    void theWindowKeepsItsCaptionAndShowsTheIcon() {
        Form1 window;
        // The window must be shown before windowHandle() is used below, since a widget has no
        // native window until one is created for it.
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(window.windowTitle(), QStringLiteral("Form1"));
        QCOMPARE(window.windowHandle()->title(), QStringLiteral("Form1"));
        const QIcon icon = window.windowIcon();
        QCOMPARE(icon.availableSizes(), (QList<QSize>{{16, 16}, {32, 32}}));
        QCOMPARE(pixels(icon.pixmap(16).toImage()), pngImage("quarnel_test-16x16-16.png"));
        // There are two images of 32x32, and the window must show the one with sixteen colours.
        QCOMPARE(pixels(icon.pixmap(32).toImage()), pngImage("quarnel_test-32x32-16.png"));
    }

    void theImagesKeepToTheirColours_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("twoColours");
        QTest::newRow("32x32, two colours") << "quarnel_test-32x32-2.png" << QSize(32, 32) << true;
        QTest::newRow("32x32, sixteen colours")
            << "quarnel_test-32x32-16.png" << QSize(32, 32) << false;
        QTest::newRow("16x16, sixteen colours")
            << "quarnel_test-16x16-16.png" << QSize(16, 16) << false;
    }

    void theImagesKeepToTheirColours() {
        QFETCH(QString, file);
        QFETCH(QSize, size);
        QFETCH(bool, twoColours);
        const QImage image = pixels(QImage(iconFile(file)));
        // An image that fails to load has size 0x0 and is caught here. The mask check would let it
        // pass, having no pixels to look at.
        QCOMPARE(image.size(), size);
        // This goes before the colours are gathered, because opaqueColours skips half-transparent
        // pixels and would not reveal them.
        QVERIFY(hasMaskOnly(image));
        const QSet<QRgb> colours = opaqueColours(image);
        if (twoColours) {
            // Equality demands that both colours occur and no other does. The sixteen-colour
            // images need only cyan and white, with the rest drawn from the palette.
            QCOMPARE(colours, (QSet<QRgb>{black, white}));
        } else {
            QVERIFY(colours.contains(cyan));
            QVERIFY(colours.contains(white));
            QVERIFY(sixteenColours.contains(colours));
        }
    }

    // The Windows program file carries the three images at their own colour depths.
    void theIconFileHoldsTheThreeImages() {
        QFile file(iconFile(QStringLiteral("quarnel_test.ico")));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray data = file.readAll();
        // Numbers in an icon file are little-endian whatever the machine. The argument is an
        // offset in bytes, and two bytes must be present there.
        const auto word = [&](qsizetype at) {
            return qFromLittleEndian<quint16>(data.data() + at);
        };
        QCOMPARE(word(2), 1); // an icon, not a cursor
        QCOMPARE(word(4), 3);
        struct Entry {
            int width;
            int height;
            int colours;
            int bitsPerPixel;
            const char* image;
        };
        // The order is that of the entries in the file. The last two numbers agree with each
        // other: 1 bit per pixel gives 2 colours, 4 bits give 16.
        const Entry expected[] = {
            {32, 32, 2, 1, "quarnel_test-32x32-2.png"},
            {32, 32, 16, 4, "quarnel_test-32x32-16.png"},
            {16, 16, 16, 4, "quarnel_test-16x16-16.png"},
        };
        QImageReader reader(&file, "ico");
        // readAll left the file at its end, and the reader shares the same file, so it is rewound
        // before the reader's first use of it.
        file.seek(0);
        QCOMPARE(reader.imageCount(), 3);
        for (int i = 0; i < 3; ++i) {
            // The header takes 6 bytes and each entry 16, so the third entry starts at 38 and its
            // bits per pixel are at 44.
            const qsizetype entry = 6 + 16 * i;
            const Entry& e = expected[i];
            // The cast keeps a byte above 127 from turning negative where char is signed.
            QCOMPARE(static_cast<unsigned char>(data[entry]), e.width);
            QCOMPARE(static_cast<unsigned char>(data[entry + 1]), e.height);
            QCOMPARE(static_cast<unsigned char>(data[entry + 2]), e.colours);
            QCOMPARE(word(entry + 6), e.bitsPerPixel);
            QVERIFY(reader.jumpToImage(i));
            QCOMPARE(pixels(reader.read()), pngImage(e.image));
        }
    }
};

int main(int argc, char* argv[]) {
    // The test has its own main because QTEST_MAIN would create a plain QApplication, while the
    // names and version are to be read from Application. It must exist before any window is made.
    Application application(argc, argv);
    IdentityTest test;
    // The result is the number of failed tests, so the process exits with 0 only when all pass.
    return QTest::qExec(&test, argc, argv);
}

#include "identity_test.moc"

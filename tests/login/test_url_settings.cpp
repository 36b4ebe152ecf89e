// url.txt: what the load takes from each shape of file, the password shift,
// and the file the save leaves behind.
#include "login/url_settings.h"
#include "net/url_encode.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace login;

// Q_DECLARE_METATYPE is needed before std::optional can be a QTest column and be read back with
// QFETCH.
Q_DECLARE_METATYPE(std::optional<QString>)
Q_DECLARE_METATYPE(std::optional<bool>)

namespace {
// none in a column means the load took nothing for that field, while some("") means the field was
// present but empty.
const std::optional<QString> none;
std::optional<QString> some(const char* s) { return QString::fromUtf8(s); }
}  // namespace

class UrlSettingsTest : public QObject {
    Q_OBJECT

private slots:
    void parse_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<std::optional<QString>>("address");
        QTest::addColumn<std::optional<QString>>("port");
        QTest::addColumn<std::optional<QString>>("password");
        QTest::addColumn<std::optional<bool>>("remember");
        // Lines count only when they end in CR LF, so a lone line or LF-only endings give nothing.
        // The field after the last CR LF is taken even without an end, as the port in "address and
        // port, no end".
        QTest::newRow("empty") << QByteArray() << none << none << none << std::optional<bool>();
        QTest::newRow("one line without CR LF")
            << QByteArray("10.0.0.5") << none << none << none << std::optional<bool>();
        QTest::newRow("LF only is no line end")
            << QByteArray("10.0.0.5\n9091\n") << none << none << none << std::optional<bool>();
        QTest::newRow("one line") << QByteArray("10.0.0.5\r\n") << some("10.0.0.5") << some("") << none
                                  << std::optional<bool>();
        QTest::newRow("address and port, no end")
            << QByteArray("10.0.0.5\r\n9091") << some("10.0.0.5") << some("9091") << none << std::optional<bool>();
        QTest::newRow("two lines: empty password") << QByteArray("10.0.0.5\r\n9091\r\n") << some("10.0.0.5")
                                                   << some("9091") << some("") << std::optional<bool>();
        // The password line is stored shifted: "bdf" reads back as "abc". A fourth line of "1"
        // sets remember.
        QTest::newRow("four lines") << QByteArray("h.x\r\n80\r\nbdf\r\n1\r\n") << some("h.x") << some("80")
                                    << some("abc") << std::optional<bool>(true);
        // Any fourth line other than "1", numeric or not, reads as false.
        QTest::newRow("fourth not numeric") << QByteArray("h.x\r\n80\r\nbdf\r\nja\r\n") << some("h.x") << some("80")
                                            << some("abc") << std::optional<bool>(false);
        QTest::newRow("fourth other number") << QByteArray("h.x\r\n80\r\nbdf\r\n2\r\n") << some("h.x") << some("80")
                                             << some("abc") << std::optional<bool>(false);
        // The file is decoded as GBK.
        QTest::newRow("GBK address") << (net::gbk_bytes(QStringLiteral("服务器.校园")) + "\r\n") << some("服务器.校园")
                                     << some("") << none << std::optional<bool>();
        // A password line that cannot be unshifted comes back empty, while remember still reads
        // true from "1".
        QTest::newRow("unshiftable password") << QByteArray("h.x\r\n80\r\n\x01\r\n1\r\n") << some("h.x") << some("80")
                                              << some("") << std::optional<bool>(true);
    }
    void parse()
    {
        QFETCH(QByteArray, content);
        QFETCH(std::optional<QString>, address);
        QFETCH(std::optional<QString>, port);
        QFETCH(std::optional<QString>, password);
        QFETCH(std::optional<bool>, remember);
        const UrlSettings s = parse_url_txt(content);
        QCOMPARE(s.address, address);
        QCOMPARE(s.port, port);
        QCOMPARE(s.password, password);
        QCOMPARE(s.remember, remember);
    }

    void missingOrHugeFileGivesNothing()
    {
        QTemporaryDir dir;
        QVERIFY(!read_url_txt(dir.filePath("url.txt")).address);
        QFile f(dir.filePath("url.txt"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        // About 200 KiB of one line: a file this large gives no address, even though it ends in
        // valid-looking lines.
        f.write(QByteArray(200 * 1024, 'a') + "\r\n80\r\n");
        f.close();
        QVERIFY(!read_url_txt(dir.filePath("url.txt")).address);
    }

    void shift_data()
    {
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("shifted");
        // Character i (counting from 0) moves up by i + 1 codes: a+1=b, b+2=d, c+3=f.
        QTest::newRow("abc") << "abc"
                             << "bdf";
        QTest::newRow("digits") << "111"
                                << "234";
        QTest::newRow("empty") << ""
                               << "";
        // ' ' + 2 = '"' and '&' + 4 = '*'.
        QTest::newRow("blank and symbols") << "a b&"
                                           << "b\"e*";
        // 张 is D5 C5 in GBK; one code up is D5 C6.
        QTest::newRow("Chinese") << QStringLiteral("张") << net::from_gbk(QByteArray::fromHex("D5C6"));
    }
    void shift()
    {
        QFETCH(QString, password);
        QFETCH(QString, shifted);
        bool ok = false;
        // ok must be true both ways, and decoding the shifted text must give the typed password
        // back.
        QCOMPARE(pwd_encode(password, &ok), shifted);
        QVERIFY(ok);
        QCOMPARE(pwd_decode(shifted, &ok), password);
        QVERIFY(ok);
    }

    void unshiftablePasswordIsNotKept_data()
    {
        QTest::addColumn<QString>("password");
        QTest::newRow("past ASCII") << "zzzzzzzz";  // 'z' + 6 leaves the single-byte range
        QTest::newRow("not GBK") << QStringLiteral("\U0001F600");
        // Tab (0x09) + 1 is a line feed (0x0A), which would break the file's lines.
        QTest::newRow("tab becomes line feed") << "\tx";
    }
    void unshiftablePasswordIsNotKept()
    {
        QFETCH(QString, password);
        bool ok = true;
        QVERIFY(pwd_encode(password, &ok).isEmpty());
        QVERIFY(!ok);
        bool kept = true;
        // Although remember is asked for, a password that cannot be encoded leaves only the
        // address and port lines, and kept reports false.
        QCOMPARE(url_txt_bytes("h.x", "80", true, password, &kept), QByteArray("h.x\r\n80\r\n"));
        QVERIFY(!kept);
    }

    // A password is remembered only when it reads back as it was typed.
    void controlCharactersAreNotRemembered_data()
    {
        QTest::addColumn<QString>("password");
        QTest::newRow("start of heading") << QStringLiteral("ab\x01");
        QTest::newRow("escape") << QStringLiteral("\x1b[1m");
        QTest::newRow("delete") << QStringLiteral("x\x7f");
        QTest::newRow("line feed") << QStringLiteral("a\nb");
        // Shifted up into printable text, but unshifted back into control.
        QTest::newRow("unit separator becomes a blank") << QStringLiteral("\x1f");
        // The CR is the 20th character, so it shifts by 20 to 0x21 '!' but unshifts back to CR on
        // reading.
        QTest::newRow("late carriage return") << QStringLiteral("1234567890123456789\r");
    }
    void controlCharactersAreNotRemembered()
    {
        QFETCH(QString, password);
        bool kept = true;
        const QByteArray bytes = url_txt_bytes("h.x", "80", true, password, &kept);
        const UrlSettings back = parse_url_txt(bytes);
        // If a row were ever kept, its password would have to read back unchanged.
        QVERIFY(!kept || back.password == password);
        QVERIFY(!kept);  // none of these reads back in a password field
        // A password that is not kept also drops the remember line, leaving two lines.
        QCOMPARE(bytes, QByteArray("h.x\r\n80\r\n"));
    }

    void saveAndLoadRoundTrip()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("url.txt");
        // A blank, a Chinese character and the symbols &%#+ must all survive the save and the
        // load.
        const QString pwd = QStringLiteral("p@ss 张&%#+");
        QVERIFY(save_url_txt(path, QStringLiteral("192.168.1.20"), "9090", true, pwd));
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray content = f.readAll();
        QVERIFY(content.startsWith("192.168.1.20\r\n9090\r\n"));
        QVERIFY(content.endsWith("\r\n1\r\n"));
        // Four CR LF pairs: address, port, shifted password and "1".
        QCOMPARE(content.count("\r\n"), 4);
        const auto others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther
            | QFile::WriteOther | QFile::ExeOther;
        // The saved file grants group and others nothing.
        QCOMPARE(f.permissions() & others, QFileDevice::Permissions());
        QVERIFY(f.permissions().testFlags(QFile::ReadOwner | QFile::WriteOwner));
        const UrlSettings s = read_url_txt(path);
        QCOMPARE(s.address, std::optional<QString>("192.168.1.20"));
        QCOMPARE(s.port, std::optional<QString>("9090"));
        QCOMPARE(s.password, std::optional<QString>(pwd));
        QCOMPARE(s.remember, std::optional<bool>(true));
    }

    void saveWithoutRememberWritesTwoLines()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("url.txt");
        // Without remember, the password is not written even though one is given.
        QVERIFY(save_url_txt(path, "h.x", "81", false, "secret"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray("h.x\r\n81\r\n"));
    }

    void saveIntoMissingFolderFails()
    {
        QTemporaryDir dir;
        // Saving returns false when the folder does not exist, rather than creating it.
        QVERIFY(!save_url_txt(dir.filePath("gone/url.txt"), "h.x", "81", false, ""));
    }
};

QTEST_GUILESS_MAIN(UrlSettingsTest)
#include "test_url_settings.moc"

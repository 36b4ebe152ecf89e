// Mark recognition on pictures built pixel by pixel: the cells of an item,
// the brightness of one cell (with the row it really reads, the extra pixel
// each way and the pixels outside the picture), the rule that decides, and
// whole items read from a sheet.
#include "recognition/shibie.h"

#include <QImage>
#include <QTest>

using recognition::ShiBie;

namespace {

// Builds a picture of one colour in a 32-bit RGB format, so later setPixel calls with qRgb values
// store each channel exactly as given.
QImage filled(int w, int h, QRgb c)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(c);
    return img;
}

// Equal red, green and blue, so the weighted grey of the pixel is g itself; the "grey 237" row
// depends on this.
QRgb grey(int g) { return qRgb(g, g, g); }

// The cells and the reading of an item record; none for a record that does not read.
QVector<QRect> cells_of(const QString& record)
{
    // A record that does not parse gives an empty vector, which the optionCells rows for bad
    // records expect.
    const auto item = recognition::parse_item(record);
    return item ? recognition::option_cells(*item) : QVector<QRect> {};
}
recognition::Reading read(const ShiBie& sb, const QString& record, qint16 CKK)
{
    // A record that does not parse yields a default Reading; the null-picture test expects its
    // letters to equal an empty QString.
    const auto item = recognition::parse_item(record);
    return item ? sb.read_item(*item, CKK) : recognition::Reading {};
}

// A sheet of white paper with the listed cells of an item filled dark.
QImage sheet_with(const QString& item, const QString& filled_letters, int w = 200, int h = 120)
{
    // White paper, so every blank 20x12 cell reads the 306 worked out above readAnswer_data.
    QImage img = filled(w, h, grey(255));
    const QVector<QRect> cells = cells_of(item);
    // The tenth comma field holds the option letters. Cells and letters are paired by position, so
    // letter i names cell i.
    const QStringList letters = item.section(u',', 9, 9).split(u'|');
    for (int i = 0; i < cells.size(); ++i) {
        // filled_letters is a plain string such as "BD", so each one-letter name is looked for as
        // a substring.
        if (filled_letters.contains(letters.at(i))) {
            const QRect c = cells.at(i);
            // QRect bottom() and right() are inclusive (top + height - 1), hence <= rather than <,
            // which fills the whole cell and nothing past it.
            for (int y = c.top(); y <= c.bottom(); ++y)
                for (int x = c.left(); x <= c.right(); ++x)
                    img.setPixel(x, y, grey(40));
        }
    }
    return img;
}

}  // namespace

// Registers the vector types so QTest data columns and QFETCH can carry them.
Q_DECLARE_METATYPE(QVector<QRect>)
Q_DECLARE_METATYPE(QVector<qint16>)

class RecognitionTest : public QObject {
    Q_OBJECT

private slots:
    // The one reader of the item record, on odd records: a line per item
    // that reads, empty for one that does not.
    void itemRecord_data()
    {
        QTest::addColumn<QString>("record");
        QTest::addColumn<QString>("read");
        // Expected line: kind, near corner, far corner, rounded box, questions, options, layout,
        // key, letters, then full/partial scores. The eleventh field 2 becomes the full score, and
        // the absent partial prints as 0.
        QTest::newRow("one answer") << "DAXT,10,20,90,40,1,4,0,1,A|B|C|D,2"
                                    << "DAXT (10,20)-(90,40) box 10,20-90,40 q1 n4 side T1 A|B|C|D 2/0";
        QTest::newRow("several, stacked, partial")
            << "DXDX,50,40,70,80,1,4,1,5,A|B|C|D,3,1.5"
            << "DXDX (50,40)-(70,80) box 50,40-70,80 q1 n4 stacked T5 A|B|C|D 3/1.5";
        // A DAXT record drops its partial score, so the trailing 1 prints as 0. The DXDX rows keep
        // theirs.
        QTest::newRow("one answer has no partial") << "DAXT,0,0,10,10,1,2,0,1,A|B,2,1"
                                                   << "DAXT (0,0)-(10,10) box 0,0-10,10 q1 n2 side T1 A|B 2/0";
        QTest::newRow("no scores") << "DUXT,0,0,10,10,1,2,0,1,A|B"
                                   << "DUXT (0,0)-(10,10) box 0,0-10,10 q1 n2 side T1 A|B 0/0";
        QTest::newRow("extra fields ignored") << "DXDX,0,0,10,10,1,2,0,1,A|B,2,1,junk,7"
                                              << "DXDX (0,0)-(10,10) box 0,0-10,10 q1 n2 side T1 A|B 2/1";
        // Score fields that are not numbers, or are empty, read as 0 and do not reject the record.
        QTest::newRow("a score no number is 0") << "DXDX,0,0,10,10,1,2,0,1,A|B,x,"
                                                << "DXDX (0,0)-(10,10) box 0,0-10,10 q1 n2 side T1 A|B 0/0";
        // x2 and y2 print as stored, 50.5 and 10.25, but box() rounds them: 50.5 to 50 (half to
        // even) and 10.25 to 10.
        QTest::newRow("far corner keeps its fraction; the box rounds it")
            << "DAXT,0,0,50.5,10.25,1,4,0,1,A|B|C|D,2"
            << "DAXT (0,0)-(50.5,10.25) box 0,0-50,10 q1 n4 side T1 A|B|C|D 2/0";
        QTest::newRow("the box rounds halves to even")
            << "DAXT,0,0,51.5,12.5,1,4,0,1,A|B|C|D,2"
            << "DAXT (0,0)-(51.5,12.5) box 0,0-52,12 q1 n4 side T1 A|B|C|D 2/0";
        // The near corner itself is stored rounded: 10.5 goes to 10 and 11.5 to 12, each half
        // going to its even neighbour.
        QTest::newRow("corner rounds halves to even")
            << "DAXT,10.5,11.5,50,20,1,4,0,1,A|B|C|D,2"
            << "DAXT (10,12)-(50,20) box 10,12-50,20 q1 n4 side T1 A|B|C|D 2/0";
        // -1.5 rounds to -2, its even neighbour, so the box right edge prints as -2 after the
        // separating dash.
        QTest::newRow("negative") << "DAXT,-10,-20,-1.5,30,1,2,0,1,A|B,2"
                                  << "DAXT (-10,-20)-(-1.5,30) box -10,-20--2,30 q1 n2 side T1 A|B 2/0";
        QTest::newRow("blanks around numbers") << "DAXT, 10 ,20,+90, 40,1,4,0,1,A|B|C|D,2"
                                               << "DAXT (10,20)-(90,40) box 10,20-90,40 q1 n4 side T1 A|B|C|D 2/0";
        // q is kept as written (2.5), while n rounds 3.5 to 4.
        QTest::newRow("n rounds halves to even") << "DAXT,0,0,10,10,2.5,3.5,0,1,A|B|C|D,2"
                                                 << "DAXT (0,0)-(10,10) box 0,0-10,10 q2.5 n4 side T1 A|B|C|D 2/0";
        // The layout field is tested only for being non-zero, so 0.4 already stacks.
        QTest::newRow("any non-zero layout stacks") << "DAXT,0,0,10,10,1,2,0.4,1,A|B,2"
                                                    << "DAXT (0,0)-(10,10) box 0,0-10,10 q1 n2 stacked T1 A|B 2/0";
        // The key-number and letter fields are both empty, so the key prints as a bare "T" and the
        // letters as nothing, leaving two spaces.
        QTest::newRow("no letters, no number") << "DAXT,0,0,10,10,1,2,0,,,2"
                                               << "DAXT (0,0)-(10,10) box 0,0-10,10 q1 n2 side T  2/0";
        // 2147483647 is INT_MAX, the largest far corner that fits a whole-pixel int. One more
        // rejects the record, as do ±1e308 and 1e400.
        QTest::newRow("far corner at the last whole pixel")
            << "DAXT,0,0,2147483647,10,1,2,0,1,A|B,2"
            << "DAXT (0,0)-(2147483647,10) box 0,0-2147483647,10 q1 n2 side T1 A|B 2/0";
        QTest::newRow("far corner past it") << "DAXT,0,0,2147483648,10,1,2,0,1,A|B,2"
                                            << "";
        QTest::newRow("1e308 far") << "DAXT,0,0,1e308,10,1,2,0,1,A|B,2"
                                   << "";
        QTest::newRow("-1e308 far") << "DAXT,0,0,10,-1e308,1,2,0,1,A|B,2"
                                    << "";
        QTest::newRow("1e308 corner") << "DAXT,1e308,0,10,10,1,2,0,1,A|B,2"
                                      << "";
        QTest::newRow("1e400") << "DAXT,0,0,1e400,10,1,2,0,1,A|B,2"
                               << "";
        // Nine fields lack the letters, and the record needs at least ten.
        QTest::newRow("nine fields") << "DAXT,0,0,10,10,1,2,0,1"
                                     << "";
        QTest::newRow("empty") << ""
                               << "";
        QTest::newRow("corner no number") << "DAXT,a,0,10,10,1,2,0,1,A|B,2"
                                          << "";
        QTest::newRow("far corner empty") << "DAXT,0,0,,10,1,2,0,1,A|B,2"
                                          << "";
        QTest::newRow("q no number") << "DAXT,0,0,10,10,q,2,0,1,A|B,2"
                                     << "";
        QTest::newRow("n no number") << "DAXT,0,0,10,10,1,n,0,1,A|B,2"
                                     << "";
        QTest::newRow("layout no number") << "DAXT,0,0,10,10,1,2,x,1,A|B,2"
                                          << "";
    }
    void itemRecord()
    {
        QFETCH(QString, record);
        QFETCH(QString, read);
        const auto item = recognition::parse_item(record);
        // An empty expected line means the record must not parse; a non-empty one means it must.
        QCOMPARE(item.has_value(), !read.isEmpty());
        if (!item)
            return;
        const QRect b = item->box();
        // x2 and y2 use 'g' with 12 significant digits, so both 10.25 and 2147483647 print in
        // full.
        const QString line = QStringLiteral("%1 (%2,%3)-(%4,%5) box %6,%7-%8,%9 q%10 n%11 %12 %13 %14 %15/%16")
                                 .arg(item->kind)
                                 .arg(item->x1)
                                 .arg(item->y1)
                                 .arg(item->x2, 0, 'g', 12)
                                 .arg(item->y2, 0, 'g', 12)
                                 .arg(b.left())
                                 .arg(b.top())
                                 .arg(b.right())
                                 .arg(b.bottom())
                                 .arg(item->questions)
                                 .arg(item->options)
                                 .arg(item->stacked ? "stacked" : "side")
                                 .arg(item->key(), item->letters.join(u'|'))
                                 .arg(item->full)
                                 .arg(item->partial);
        QCOMPARE(line, read);
    }

    void optionCells_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QVector<QRect>>("cells");
        // The 80-pixel span split over 4 options gives 20-wide cells stepping right by 20, each
        // taking the full height of 20.
        QTest::newRow("side by side") << "DAXT,10,20,90,40,1,4,0,1,A|B|C|D,2"
                                      << QVector<QRect> {
                                             {10, 20, 20, 20}, {30, 20, 20, 20}, {50, 20, 20, 20}, {70, 20, 20, 20}};
        // Layout 1 stacks: the 80-pixel height over 4 options gives 20-high cells stepping down,
        // each as wide as the item.
        QTest::newRow("stacked down") << "DXDX,10,20,30,100,1,4,1,5,A|B|C|D,2,1"
                                      << QVector<QRect> {
                                             {10, 20, 20, 20}, {10, 40, 20, 20}, {10, 60, 20, 20}, {10, 80, 20, 20}};
        // 50 / 4 = 12.5 rounds half to even, to 12, and each cell starts 12 further on, so the
        // four cells end at 48, two short of the far corner.
        QTest::newRow("12.5 wide rounds down to even")
            << "DAXT,0,0,50,10,1,4,0,1,A|B|C|D,2"
            << QVector<QRect> {{0, 0, 12, 10}, {12, 0, 12, 10}, {24, 0, 12, 10}, {36, 0, 12, 10}};
        QTest::newRow("17.5 wide rounds up to even")
            << "DAXT,0,0,70,10,1,4,0,1,A|B|C|D,2"
            << QVector<QRect> {{0, 0, 18, 10}, {18, 0, 18, 10}, {36, 0, 18, 10}, {54, 0, 18, 10}};
        // 50.5 / 4 = 12.625 rounds to 13. Rounding the corner to 50 first would have given 12.
        QTest::newRow("a fractional far corner is divided before rounding: 12.625 wide")
            << "DAXT,0,0,50.5,10,1,4,0,1,A|B|C|D,2"
            << QVector<QRect> {{0, 0, 13, 10}, {13, 0, 13, 10}, {26, 0, 13, 10}, {39, 0, 13, 10}};
        // 15 / 2 = 7.5 rounds to 8, so the two stacked cells reach 16, one past the far corner.
        QTest::newRow("7.5 high rounds up to even")
            << "DAXT,0,0,10,15,1,2,1,1,A|B,2" << QVector<QRect> {{0, 0, 10, 8}, {0, 8, 10, 8}};
        // Two questions halve the 40-pixel width to 20, and the stacked 30-pixel height over three
        // options gives cells 10 high.
        QTest::newRow("a region of two questions halves its width")
            << "DAXT,0,0,40,30,2,3,1,1|2,A|B|C,2|2"
            << QVector<QRect> {{0, 0, 20, 10}, {0, 10, 20, 10}, {0, 20, 20, 10}};
        // n is 4, so cells are 40 / 4 = 10 wide, but only the two lettered ones are produced.
        QTest::newRow("n beyond the letters: lettered cells only")
            << "DAXT,0,0,40,10,1,4,0,1,A|B,2" << QVector<QRect> {{0, 0, 10, 10}, {10, 0, 10, 10}};
        QTest::newRow("too few fields") << "DAXT,0,0,40,10,1,4,0,1" << QVector<QRect> {};
        QTest::newRow("coordinate no number") << "DAXT,a,0,40,10,1,4,0,1,A|B|C|D,2" << QVector<QRect> {};
        // Zero options or zero questions produce no cells at all.
        QTest::newRow("no options") << "DAXT,0,0,40,10,1,0,0,1,A|B|C|D,2" << QVector<QRect> {};
        QTest::newRow("no questions") << "DAXT,0,0,40,10,0,4,0,1,A|B|C|D,2" << QVector<QRect> {};
        QTest::newRow("empty") << "" << QVector<QRect> {};
    }
    void optionCells()
    {
        QFETCH(QString, item);
        QFETCH(QVector<QRect>, cells);
        QCOMPARE(cells_of(item), cells);
    }

    // Figures worked by hand from the reading rule: visited pixels over the
    // smaller divisor, one added per pixel, row r read from row r - 1.
    void cellGrey_data()
    {
        QTest::addColumn<QImage>("picture");
        QTest::addColumn<QRect>("cell");
        QTest::addColumn<int>("value");

        // 5x5 pixels visited (rows 3..7 read from 2..6), divisor 4x4: 25 * 101 / 16.
        QTest::newRow("uniform grey 100") << filled(12, 12, grey(100)) << QRect(1, 1, 8, 8) << 157;
        // A 5x5 cell visits 2x2 pixels over a divisor of 1: four times grey + 1.
        QTest::newRow("blue weighs 0.11") << filled(8, 8, qRgb(0, 0, 255)) << QRect(0, 1, 5, 5) << 4 * 29;
        // 0.59 x 255 = 150.45 reads 150; plus one is 151, over four pixels with divisor 1.
        QTest::newRow("green weighs 0.59") << filled(8, 8, qRgb(0, 255, 0)) << QRect(0, 1, 5, 5) << 4 * 151;
        // 0.30 x 255 = 76.5 reads 76; plus one is 77.
        QTest::newRow("red weighs 0.30") << filled(8, 8, qRgb(255, 0, 0)) << QRect(0, 1, 5, 5) << 4 * 77;
        // The three weights sum to one, so grey 237 must come back as 237, plus one 238, on each
        // of the four pixels.
        QTest::newRow("grey 237 is 237, not 236") << filled(8, 8, grey(237)) << QRect(0, 1, 5, 5) << 4 * 238;
        QTest::newRow("white") << filled(8, 8, grey(255)) << QRect(0, 1, 5, 5) << 4 * 256;
        {
            // Rows 4 and 5 are visited; they read picture rows 3 and 4, and row 3 is black.
            QImage img = filled(8, 10, grey(200));
            for (int x = 0; x < 8; ++x)
                img.setPixel(x, 3, grey(0));
            // The divisor is (6 - 4) x (5 - 4) = 2. Three pixels reading the black row add 1 each
            // and three add 201 each, giving 606 / 2 = 303.
            QTest::newRow("row r reads the row above it") << img << QRect(0, 2, 6, 5) << (3 * 1 + 3 * 201) / 2;
        }
        {
            // Columns 5..7 of a 6 wide picture: 6 and 7 repeat column 5.
            QImage img = filled(6, 6, grey(200));
            for (int y = 0; y < 6; ++y)
                img.setPixel(5, y, grey(100));
            // The visited columns 5..7 on rows 3..4 all read 100, so 6 x 101 over divisor 2 gives
            // 303.
            QTest::newRow("past the right edge repeats the last pixel") << img << QRect(3, 1, 6, 5) << 2 * 3 * 101 / 2;
        }
        {
            // Rows 6 and 7 of a 6 high picture: row 6 reads line 0 (row 5), row 7 repeats it.
            QImage img = filled(6, 6, grey(200));
            for (int x = 0; x < 6; ++x)
                img.setPixel(x, 5, grey(100));
            // The 2x2 visited pixels on rows 6..7 all read 100, over divisor 1: 404.
            QTest::newRow("below the bottom repeats the last pixel") << img << QRect(0, 4, 5, 5) << 4 * 101;
        }
        // Row 0 has no line: read before any pixel, it counts as black.
        QTest::newRow("row 0 before any pixel read is black")
            << filled(6, 6, grey(200)) << QRect(0, -2, 5, 5) << 2 * 1 + 2 * 201;
        // A width of 4 makes the divisor (4 - 4) x (8 - 4) zero, and such a cell reads 0. Narrower
        // widths give a negative divisor and also read 0.
        QTest::newRow("four wide: divisor 0") << filled(8, 8, grey(100)) << QRect(0, 1, 4, 8) << 0;
        QTest::newRow("three wide: divisor negative") << filled(8, 8, grey(100)) << QRect(0, 1, 3, 8) << 0;
        QTest::newRow("three by three: both sides negative") << filled(8, 8, grey(100)) << QRect(0, 1, 3, 3) << 0;
        QTest::newRow("negative width") << filled(8, 8, grey(100)) << QRect(5, 1, -10, 8) << 0;
        // 997 x 997 visited over 996 x 996 is 994009 / 992016, which truncates to 1.
        QTest::newRow("wholly outside, far away")
            << filled(8, 8, grey(100)) << QRect(100000, 100000, 1000, 1000) << (997 * 997) / (996 * 996);
    }
    void cellGrey()
    {
        QFETCH(QImage, picture);
        QFETCH(QRect, cell);
        QFETCH(int, value);
        ShiBie sb;
        // load_bits returns the number of rows it took, which is the full height for a non-null
        // picture.
        QCOMPARE(sb.load_bits(picture), picture.height());
        // The qint16 result is widened to int to match the int column. The final 2 is passed as in
        // every other cell_grey call.
        QCOMPARE(int(sb.cell_grey(cell.x(), cell.y(), cell.width(), cell.height(), 2)), value);
    }

    void hugeCellsNeitherHangNorOverflow()
    {
        ShiBie sb;
        sb.load_bits(filled(50, 50, grey(255)));
        // The visited count and the divisor for a 2.1e9 square both go far past 32 bits. The test
        // checks only that the call returns and the result is not negative.
        const qint16 v = sb.cell_grey(-2000000000, -2000000000, 2100000000, 2100000000, 2);
        QVERIFY(v >= 0);
    }

    void decision_data()
    {
        QTest::addColumn<bool>("oneAnswer");
        QTest::addColumn<QVector<qint16>>("values");
        QTest::addColumn<int>("CKK");
        QTest::addColumn<QString>("marked");
        // 250 - 239 = 11 marks B, and 250 - 240 = 10 does not, so a mark needs a value more than
        // 10 below CKK.
        const QVector<qint16> v1 {248, 239, 240, 251};
        QTest::newRow("several: 11 below CKK marks, 10 does not") << false << v1 << 250 << "B";
        QTest::newRow("several: in option order") << false << QVector<qint16> {200, 250, 190, 100} << 250 << "ACD";
        // With CKK 0, no value here lies more than 10 below it, so nothing marks.
        QTest::newRow("several: CKK 0 marks nothing") << false << QVector<qint16> {0, 5, 100, 300} << 0 << "";
        // The minimum 230 occurs at B and C, and the first, B, is taken. The others average (250 +
        // 230 + 251) / 3 = 243.67, read as 244, and 244 - 230 = 14 exceeds 10.
        QTest::newRow("one: first minimum, others avg 244")
            << true << QVector<qint16> {250, 230, 230, 251} << 250 << "B";
        QTest::newRow("one: all equal") << true << QVector<qint16> {250, 250, 250, 250} << 250 << "";
        // The minimum 240 is exactly 10 below the others' average of 250, and like the
        // several-answer rule, a margin of 10 is not enough.
        QTest::newRow("one: 10 below the avg is not enough") << true << QVector<qint16> {240, 250, 250, 250} << 0 << "";
        QTest::newRow("one: 11 below") << true << QVector<qint16> {250, 250, 239, 250} << 0 << "C";
        // (241 + 240) / 2 = 240.5 reads 240, even: 10 above 230.
        QTest::newRow("one: avg half rounds to even, down") << true << QVector<qint16> {230, 241, 240} << 0 << "";
        // (243 + 240) / 2 = 241.5 reads 242: 12 above 230.
        QTest::newRow("one: avg half rounds to even, up") << true << QVector<qint16> {230, 243, 240} << 0 << "A";
        // With one option there is nothing to average against, so nothing is marked.
        QTest::newRow("one: a single option") << true << QVector<qint16> {100} << 250 << "";
        // 250 is 50 below the others' average of 300, so B is marked even though CKK is 0.
        QTest::newRow("one: CKK plays no part") << true << QVector<qint16> {300, 250, 300, 300} << 0 << "B";
    }
    void decision()
    {
        QFETCH(bool, oneAnswer);
        QFETCH(QVector<qint16>, values);
        QFETCH(int, CKK);
        QFETCH(QString, marked);
        // Only as many letters as values are taken, so a three-value row pairs with A, B and C.
        const QStringList letters = QStringList {"A", "B", "C", "D"}.mid(0, values.size());
        QCOMPARE(recognition::marked_letters(oneAnswer, values, letters, qint16(CKK)), marked);
    }

    // Where the eye should look again: a cell whose contrast lies near the
    // threshold of 10 (from 7 to 35), or, with one answer, a second cell
    // that stands out from the rest nearly as much as the darkest.
    void closeReadings_data()
    {
        QTest::addColumn<bool>("oneAnswer");
        QTest::addColumn<QVector<qint16>>("values");
        QTest::addColumn<int>("CKK");
        QTest::addColumn<bool>("close");
        // The contrasts against 250 are 60, -5, 70 and 6. None lies in the band from 7 to 35.
        QTest::newRow("several: firm marks, clean paper")
            << false << QVector<qint16> {190, 255, 180, 244} << 250 << false;
        QTest::newRow("several: 6 below is paper") << false << QVector<qint16> {244, 250, 180, 250} << 250 << false;
        QTest::newRow("several: 7 below, not read") << false << QVector<qint16> {243, 250, 180, 250} << 250 << true;
        // 250 - 228 = 22 is marked, being more than 10, yet it lies inside the band, so the
        // reading is flagged.
        QTest::newRow("several: a faint mark read") << false << QVector<qint16> {180, 228, 250, 250} << 250 << true;
        QTest::newRow("several: 35 below") << false << QVector<qint16> {180, 215, 250, 250} << 250 << true;
        QTest::newRow("several: 36 below is firm") << false << QVector<qint16> {180, 214, 250, 250} << 250 << false;
        // Every contrast against CKK 0 is zero or negative, which is outside the band.
        QTest::newRow("several: CKK 0") << false << QVector<qint16> {0, 5, 100, 300} << 0 << false;
        // The others average 235, so the darkest value, 170, stands 65 below it: firm, and no
        // second cell stands out.
        QTest::newRow("one: a firm mark") << true << QVector<qint16> {170, 235, 234, 236} << 0 << false;
        // The darkest value, 233, is only 2 below the others' average of 235, far under the band.
        QTest::newRow("one: blank") << true << QVector<qint16> {235, 233, 236, 234} << 0 << false;
        QTest::newRow("one: faint, read (14)") << true << QVector<qint16> {250, 230, 230, 251} << 0 << true;
        // 228 against the others' average of 237 is 9 below: not marked, but inside the band.
        QTest::newRow("one: faint, not read (9)") << true << QVector<qint16> {238, 236, 228, 237} << 0 << true;
        // 169 is the darkest, but 175 stands out from the rest almost as far, so the reading is
        // flagged.
        QTest::newRow("one: two marks") << true << QVector<qint16> {175, 169, 231, 231} << 0 << true;
        // 224 is darker than 234 and 232 but far lighter than 173, so only one cell stands out and
        // nothing is flagged.
        QTest::newRow("one: a mark and a rubbed-out smudge")
            << true << QVector<qint16> {234, 173, 224, 232} << 0 << false;
        QTest::newRow("one: a single option") << true << QVector<qint16> {100} << 0 << false;
    }
    void closeReadings()
    {
        QFETCH(bool, oneAnswer);
        QFETCH(QVector<qint16>, values);
        QFETCH(int, CKK);
        QFETCH(bool, close);
        QCOMPARE(recognition::reading_is_close(oneAnswer, values, qint16(CKK)), close);
    }

    // Whole items on a white sheet. A blank 20x12 cell reads 256 * 17 * 9 / (16 * 8) = 306.
    void readAnswer_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("filled");
        QTest::addColumn<int>("CKK");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("close");
        // Each item spans 80 x 12 from (20,30): four 20 x 12 cells, each reading 306 when blank,
        // so a CKK of 306 sits at the paper level.
        const QString daxt = "DAXT,20,30,100,42,1,4,0,3,A|B|C|D,2";
        const QString dxdx = "DXDX,20,30,100,42,1,4,0,4,A|B|C|D,3,1";
        QTest::newRow("one answer, side by side") << daxt << "C" << 306 << "C" << false;
        QTest::newRow("one answer, nothing filled") << daxt << "" << 306 << "" << false;
        // B and D read equally dark. The first, B, is taken, and the second dark cell makes the
        // reading close.
        QTest::newRow("one answer, two filled: the first") << daxt << "BD" << 306 << "B" << true;
        // Layout 1 with a 48-pixel height over four options again gives 20 x 12 cells, now stacked
        // down from (40,10).
        QTest::newRow("one answer, stacked") << "DAXT,40,10,60,58,1,4,1,7,A|B|C|D,2"
                                             << "D" << 306 << "D" << false;
        QTest::newRow("several") << dxdx << "BD" << 306 << "BD" << false;
        QTest::newRow("several, none") << dxdx << "" << 306 << "" << false;
        // CKK 0 lies below every cell's reading, so even four filled cells mark nothing.
        QTest::newRow("several, CKK 0") << dxdx << "ABCD" << 0 << "" << false;
        QTest::newRow("several, stacked") << "DUXT,40,10,60,58,1,4,1,8,A|B|C|D,3,1"
                                          << "AC" << 306 << "AC" << false;
        // 16 pixels over four options makes cells 4 wide, whose divisor is zero. The test expects
        // no letters and no close flag.
        QTest::newRow("cells 4 wide: one answer") << "DAXT,20,30,36,42,1,4,0,3,A|B|C|D,2"
                                                  << "A" << 306 << "" << false;
        QTest::newRow("cells 4 wide: several") << "DXDX,20,30,36,42,1,4,0,3,A|B|C|D,2,1"
                                               << "A" << 306 << "" << false;
        // Cells only 3 high give a negative divisor, and again nothing reads.
        QTest::newRow("cells 3 high") << "DXDX,20,30,100,33,1,4,0,3,A|B|C|D,2,1"
                                      << "A" << 306 << "" << false;
        // A single option has no other cell to compare with.
        QTest::newRow("one option") << "DAXT,20,30,40,42,1,1,0,3,A,2"
                                    << "A" << 306 << "" << false;
        // The record is too short to parse, so read_answer is skipped and read() returns the
        // default Reading.
        QTest::newRow("an item that does not read") << "DAXT,20,30"
                                                    << "" << 306 << "" << false;
    }
    void readAnswer()
    {
        QFETCH(QString, item);
        QFETCH(QString, filled);
        QFETCH(int, CKK);
        QFETCH(QString, answer);
        QFETCH(bool, close);
        ShiBie sb;
        // sheet_with defaults to 200 x 120, large enough for every item here.
        sb.load_bits(sheet_with(item, filled));
        // read_answer takes a parsed item, so it is checked only for records that parse. The read
        // helper covers both cases.
        if (const auto typed = recognition::parse_item(item))
            QCOMPARE(sb.read_answer(*typed, qint16(CKK)), answer);
        const recognition::Reading reading = read(sb, item, qint16(CKK));
        QCOMPARE(reading.letters, answer);
        QCOMPARE(reading.close, close);
    }

    void blankCellReadsAsTheCommentSays()
    {
        ShiBie sb;
        sb.load_bits(filled(200, 120, grey(255)));
        // A 20x12 cell visits 17x9 white pixels worth 256 each, over a divisor of 16x8: 39168 /
        // 128 = 306.
        QCOMPARE(int(sb.cell_grey(20, 30, 20, 12, 2)), 306);
    }

    // A decoded scan may come grey, with alpha, or packed: each reads the same.
    void everyPictureFormatReadsAlike_data()
    {
        QTest::addColumn<int>("format");
        QTest::newRow("grey 8") << int(QImage::Format_Grayscale8);
        QTest::newRow("ARGB32") << int(QImage::Format_ARGB32);
        QTest::newRow("RGB888") << int(QImage::Format_RGB888);
        QTest::newRow("indexed 8") << int(QImage::Format_Indexed8);
    }
    void everyPictureFormatReadsAlike()
    {
        QFETCH(int, format);
        // Each pixel gets grey (7x + 13y) mod 256, so nearby cells differ, and any conversion that
        // altered a value would show in some cell.
        QImage sheet = filled(60, 40, grey(255));
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 60; ++x)
                sheet.setPixel(x, y, grey((x * 7 + y * 13) % 256));
        ShiBie rgb, other;
        rgb.load_bits(sheet);
        // The converted picture must still load 40 rows and report 60 columns.
        QCOMPARE(other.load_bits(sheet.convertToFormat(QImage::Format(format))), 40);
        QCOMPARE(other.width(), 60);
        // Starting at -3 and stepping 4 down and 5 across places 9x7 cells over the top and left
        // edges, inside, and past the right and bottom edges. Each is compared against the RGB32
        // load.
        for (int y = -3; y < 40; y += 4)
            for (int x = -3; x < 60; x += 5)
                QCOMPARE(other.cell_grey(x, y, 9, 7, 2), rgb.cell_grey(x, y, 9, 7, 2));
    }

    void aNullPictureCopiesNothing()
    {
        ShiBie sb;
        // Loading a black picture first leaves a size and pixels in place, which the null load
        // must clear.
        sb.load_bits(filled(10, 10, grey(0)));
        // A null QImage copies no rows: load_bits returns 0, and width and height drop to 0.
        QCOMPARE(sb.load_bits(QImage()), 0);
        QCOMPARE(sb.width(), 0);
        QCOMPARE(sb.height(), 0);
        // With nothing loaded, the item reads no letters.
        QCOMPARE(read(sb, "DAXT,0,0,80,12,1,4,0,1,A|B|C|D,2", 306).letters, QString());
    }
};

// QTEST_GUILESS_MAIN builds main around a QCoreApplication, so the tests need no display. The moc
// include supplies the Q_OBJECT code for this class.
QTEST_GUILESS_MAIN(RecognitionTest)
#include "test_recognition.moc"

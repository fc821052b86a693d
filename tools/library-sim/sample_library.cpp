// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "sample_library.h"

#include "sim_token.h"

#include "pdf_navigation.h"

#include <QBuffer>
#include <QFont>
#include <QImage>
#include <QLinearGradient>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QTextDocument>

#include <stdexcept>

namespace sim {

namespace {

// Builds the whole sample collection in memory: a fixed table of seeds becomes complete books with
// body text, a JPEG cover and a PDF, and readers are added with their loans and sign-in tokens.
// SampleLibrary::generate() copies the metadata, then hands each book to finish(), which makes the
// paragraphs before the PDF because the PDF prints them. Two off-catalogue books and the optional
// bench books follow the table, and tokens are made last, once the reader list is complete. The
// text and the cover colours follow from the seed and the book's fields, so runs repeat them. The
// lookups scan the finished lists.
struct BookSeed {
    const char* code;
    const char* title;
    const char* author;
    const char* authorCode;
    const char* publisher;
    const char* publisherCode;
    int year;
    const char* isbn;
    const char* eisbn; // nullptr: the record carries null
    const char* category;
    const char* categoryCode;
    const char* subCategory;
    const char* subCategoryCode;
    const char* synopsis;
    unsigned hue;
};

// The first entry is also the template for the two off-catalogue books, and the sample readers
// borrow EB0001 to EB0005 by code, so reordering or renaming entries reaches beyond this table.
// The last number sets both the cover's colour and the text's seed.
const BookSeed kBooks[] = {
    {"EB0001", "Petualangan Si Kancil di Hutan Larangan", "Rina Wulandari", "AUT-0101",
     "Penerbit Cahaya Ilmu", "PUB-011", 2019, "978-602-7310-01-4", "978-602-7310-51-9", "Fiksi", "FIK",
     "Cerita Anak", "FIK-ANK",
     "Si Kancil yang cerdik harus menolong teman-temannya keluar dari hutan larangan sebelum musim hujan "
     "tiba.",
     265},
    {"EB0002", "Mengenal Tata Surya Kita", "Agus Prasetyo", "AUT-0102", "Pustaka Nusantara", "PUB-012", 2021,
     "978-623-4410-02-7", "978-623-4410-52-2", "Nonfiksi", "NFK", "Sains", "NFK-SNS",
     "Perjalanan dari Matahari sampai planet terjauh, dengan gambar dan percobaan sederhana untuk di rumah.",
     220},
    {"EB0003", "Sejarah Kerajaan-Kerajaan Nusantara", "Made Wirawan", "AUT-0103", "Penerbit Lentera Bangsa",
     "PUB-013", 2018, "978-602-5520-03-1", "978-602-5520-53-6", "Nonfiksi", "NFK", "Sejarah", "NFK-SJR",
     "Kisah kerajaan-kerajaan besar di kepulauan kita, dari pelabuhan dagang sampai candi-candi megah.", 30},
    {"EB0004", "Matematika Ceria untuk Kelas 5", "Nur Aisyah", "AUT-0104", "Penerbit Cahaya Ilmu", "PUB-011",
     2022, "978-623-7011-04-5", nullptr, "Buku Pelajaran", "PLJ", "Matematika", "PLJ-MTK",
     "Pecahan, bangun ruang dan pengukuran dijelaskan lewat permainan dan soal latihan yang menyenangkan.",
     140},
    {"EB0005", "Resep Masakan Nusantara Sederhana", "Yohanes Simanjuntak", "AUT-0105", "Pustaka Nusantara",
     "PUB-012", 2020, "978-623-4410-05-8", "978-623-4410-55-3", "Nonfiksi", "NFK", "Tata Boga", "NFK-TBG",
     "Dua puluh resep dari berbagai daerah yang bisa dimasak bersama keluarga dengan bahan yang mudah "
     "dicari.",
     15},
    {"EB0006", "Geografi Kepulauan Indonesia", "Siti Rahmawati", "AUT-0106", "Penerbit Lentera Bangsa",
     "PUB-013", 2017, "978-602-5520-06-2", nullptr, "Buku Pelajaran", "PLJ", "Geografi", "PLJ-GEO",
     "Gunung, selat, sungai dan musim di negeri kepulauan, lengkap dengan peta dan tugas pengamatan.", 190},
    {"EB0007", "Menulis Cerpen Itu Menyenangkan", "Bambang Sutrisno", "AUT-0107", "Penerbit Cahaya Ilmu",
     "PUB-011", 2023, "978-623-7011-07-6", "978-623-7011-57-1", "Buku Pelajaran", "PLJ", "Bahasa Indonesia",
     "PLJ-BIN",
     "Langkah demi langkah menemukan ide, menyusun alur dan menghidupkan tokoh dalam cerita pendek.", 320},
    {"EB0008", "Hikayat Burung Cendrawasih", "Dian Puspitasari", "AUT-0108", "Penerbit Lentera Bangsa",
     "PUB-013", 2016, "978-602-5520-08-6", "978-602-5520-58-1", "Fiksi", "FIK", "Cerita Rakyat", "FIK-RKT",
     "Cerita rakyat dari timur tentang burung yang bulunya berkilau dan janji yang harus ditepati.", 45},
};

// The pool holds 24 sentences, and makeParagraphs steps through it by 5. Keep the size free of the
// factor 5: with 25 entries the sixth sentence of a paragraph would be the first one again.
const char* const kSentences[] = {
    "Pagi itu langit cerah dan angin bertiup pelan dari arah laut.",
    "Anak-anak berkumpul di halaman sekolah sambil membawa buku catatan mereka.",
    "Guru mereka menjelaskan bahwa setiap pertanyaan adalah awal dari sebuah petualangan.",
    "Di perpustakaan, rak-rak kayu tersusun rapi dan penuh dengan buku berwarna-warni.",
    "Mereka belajar bahwa membaca setiap hari membuat pikiran menjadi lebih tajam.",
    "Setelah istirahat, kelompok kecil itu berdiskusi tentang apa yang baru saja mereka temukan.",
    "Tidak semua jawaban mudah didapat, tetapi kerja sama membuat semuanya terasa ringan.",
    "Sore harinya hujan turun rintik-rintik dan suasana menjadi sejuk.",
    "Ibu menyiapkan teh hangat sementara adik menggambar di meja makan.",
    "Catatan kecil di pinggir halaman membantu mereka mengingat hal-hal penting.",
    "Ketika malam tiba, bintang-bintang bermunculan satu per satu di atas atap rumah.",
    "Kakek bercerita tentang masa kecilnya di desa yang dikelilingi sawah hijau.",
    "Pelajaran hari itu ditutup dengan pertanyaan yang membuat semua orang berpikir.",
    "Mereka berjanji untuk kembali ke perpustakaan minggu depan dan meminjam buku baru.",
    "Sebuah peta tua ditemukan terselip di antara halaman buku sejarah.",
    "Dengan hati-hati mereka mengikuti petunjuk yang tertulis di sudut peta itu.",
    "Setiap langkah kecil ternyata membawa mereka lebih dekat pada jawaban.",
    "Teman sebangku mengingatkan bahwa kesabaran adalah kunci dari setiap percobaan.",
    "Hasil pengamatan dicatat dalam tabel sederhana agar mudah dibandingkan.",
    "Di akhir minggu, mereka mempresentasikan temuan itu di depan kelas dengan bangga.",
    "Suara burung di pepohonan menemani mereka berjalan pulang.",
    "Hari-hari berikutnya dipenuhi rasa ingin tahu yang semakin besar.",
    "Mereka sadar bahwa ilmu pengetahuan bisa ditemukan di mana saja.",
    "Buku yang baik selalu meninggalkan pertanyaan baru untuk dijawab esok hari.",
};
constexpr int kSentenceCount = int(sizeof kSentences / sizeof kSentences[0]);

// The first paragraph introduces the book from its own fields, so title, author and synopsis must
// be set beforehand; the rest come from the pool. The same seed gives the same text. A count below
// 1 still returns the introduction.
std::vector<std::string> makeParagraphs(const Book& book, unsigned seed, int count)
{
    std::vector<std::string> paragraphs;
    paragraphs.push_back("Buku " + book.title + " ditulis oleh " + book.author + ". " + book.synopsis);
    // Unsigned arithmetic wraps by definition, so these products may overflow and still give the
    // same sequence everywhere unsigned has the same width. The multiplication moves close seeds
    // far apart.
    unsigned x = seed * 2654435761u + 7;
    for (int p = 1; p < count; ++p) {
        // Consecutive sentences from a pseudo-random start with a stride coprime to the pool: no repeats.
        x = x * 1103515245u + 12345u;
        // The lowest bits of such a generator repeat after very few steps, so both draws shift
        // them away first.
        const int first = int((x >> 8) % kSentenceCount);
        // The remainder is 0, 1 or 2, so a paragraph has 4 to 6 sentences.
        const int sentences = 4 + int((x >> 4) % 3);
        std::string text;
        for (int s = 0; s < sentences; ++s) {
            if (!text.empty())
                text += ' ';
            // With first = 20 and five sentences the indices are 20, 1, 6, 11 and 16: the
            // remainder wraps the walk round the end of the pool.
            text += kSentences[(first + s * 5) % kSentenceCount];
        }
        paragraphs.push_back(std::move(text));
    }
    return paragraphs;
}

// Book fields go into markup, where a bare < or & would be read as a tag or an entity.
QString htmlEscape(const std::string& s) { return QString::fromStdString(s).toHtmlEscaped(); }

// Prints the book as HTML through QTextDocument, then reads the page count back from the finished
// bytes to build an outline that fits. The paragraphs must already be filled in. Failures are
// thrown as std::runtime_error, here with the content code in the message.
std::string makePdf(const Book& book)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    {
        // The writer lives only inside this block, so it is gone and done with the buffer before
        // the bytes are examined below.
        QPdfWriter writer(&buffer);
        writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A5), QPageLayout::Portrait,
                                         QMarginsF(15, 15, 15, 15), QPageLayout::Millimeter));
        writer.setResolution(300);
        writer.setTitle(QString::fromStdString(book.title));
        writer.setCreator(QStringLiteral("Perpustakaan Digital Sekolah"));

        // The three texts go in with one arg() call, so a percent marker inside one of them is not
        // filled by the next; the year then takes the remaining %4.
        QString html = QStringLiteral("<h1 style='color:#4A148C'>%1</h1><p><i>%2</i></p><p>%3, %4</p><hr/>")
                           .arg(htmlEscape(book.title), htmlEscape(book.author), htmlEscape(book.publisher))
                           .arg(book.year);
        // Each paragraph is formatted alone and then appended, so text already in the document is
        // not searched for markers again.
        for (const auto& p : book.paragraphs)
            html += QStringLiteral("<p style='text-align:justify'>%1</p>").arg(htmlEscape(p));
        QTextDocument doc;
        doc.setDefaultFont(QFont(QStringLiteral("DejaVu Serif"), 11));
        doc.setHtml(html);
        // The document has no page size of its own, so print() breaks it to the writer's pages.
        // The number of pages is therefore known only from the output.
        doc.print(&writer);
    }
    if (bytes.size() < 100 || !bytes.startsWith("%PDF-"))
        throw std::runtime_error("QPdfWriter produced no PDF for " + book.contentCode);
    // An outline, as real books have: the title page, one part per page under the contents, the last page.
    const int pages = QRegularExpression(QStringLiteral("/Type /Pages\\s*/Kids[^\\]]*\\]\\s*/Count (\\d+)"))
                          .match(QString::fromLatin1(bytes))
                          .captured(1)
                          .toInt();
    // A failed match captures an empty string, which toInt() turns into 0, so a missing page tree
    // and an empty one both end here.
    if (pages < 1)
        throw std::runtime_error("no page count in the PDF of " + book.contentCode);
    // Pages count from 0 while the labels count from 1: three pages give "Bagian 1" to "Bagian 3"
    // on pages 0 to 2.
    PdfOutlineItem contents{QStringLiteral("Isi buku"), 0, 0, {}};
    for (int page = 0; page < pages; ++page)
        contents.children.append({QStringLiteral("Bagian %1").arg(page + 1), page, 0, {}});
    // The nested entry points 40 points below the top of the title page. In a one-page book the
    // last entry, pages - 1, is page 0 as well, which is still a valid target.
    const QList<PdfOutlineItem> outline = {
        {QString::fromStdString(book.title), 0, 0, {{QStringLiteral("Penulis dan penerbit"), 0, 40, {}}}},
        contents,
        {QStringLiteral("Penutup"), pages - 1, 0, {}},
    };
    return addPdfNavigation(bytes, outline).toStdString();
}

// Paints a 360 by 540 cover and returns it as JPEG bytes. Any hue is accepted, since it is reduced
// to the colour circle.
std::string makeCover(const Book& book, unsigned hue)
{
    QImage image(360, 540, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    QLinearGradient gradient(0, 0, 0, image.height());
    // QColor takes hues from 0 to 359, and bench books go beyond that: 381 becomes 21. Both stops
    // share the hue, and only saturation and brightness change down the page.
    gradient.setColorAt(0, QColor::fromHsv(int(hue % 360), 140, 230));
    gradient.setColorAt(1, QColor::fromHsv(int(hue % 360), 200, 110));
    // A new QImage holds undefined pixels, so this fill has to cover the whole image before
    // anything else is drawn.
    p.fillRect(image.rect(), gradient);
    // The band takes the bottom 70 rows, 470 to 539. The library's name is centred vertically in a
    // rectangle of the same top and height, so move the two together.
    p.fillRect(QRect(0, 470, 360, 70), QColor(0x67, 0x3A, 0xB7));

    QFont titleFont(QStringLiteral("DejaVu Sans"));
    titleFont.setPixelSize(34);
    titleFont.setBold(true);
    p.setFont(titleFont);
    p.setPen(Qt::white);
    // The text box is 304 wide, which leaves 28 pixels on both sides. It ends at row 360, above
    // the author's box at 400.
    p.drawText(QRect(28, 60, 304, 300), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
               QString::fromStdString(book.title));

    QFont authorFont(QStringLiteral("DejaVu Sans"));
    authorFont.setPixelSize(20);
    p.setFont(authorFont);
    p.drawText(QRect(28, 400, 304, 50), Qt::AlignLeft | Qt::AlignVCenter,
               QString::fromStdString(book.author));
    authorFont.setPixelSize(15);
    p.setFont(authorFont);
    p.drawText(QRect(28, 470, 304, 70), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("Perpustakaan Digital Sekolah"));
    // Painting ends before the image is encoded.
    p.end();

    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "JPG", 85))
        throw std::runtime_error("no JPEG writer for the covers (Qt image format plugin missing)");
    return bytes.toStdString();
}

// Fills the generated parts of a book whose metadata is complete, replacing whatever a copied book
// brought along. targetBytes can only enlarge the PDF: 0, or a target no larger than the natural
// size, leaves it as printed.
void finish(Book& book, unsigned hue, int paragraphs, std::uint64_t targetBytes)
{
    book.paragraphs = makeParagraphs(book, hue, paragraphs);
    book.coverJpeg = makeCover(book, hue);
    std::string pdf = makePdf(book);
    // The size is compared before either branch moves the string away. The content is held as
    // shared and const, so an answer can keep hold of it without copying the bytes.
    book.pdf = targetBytes > pdf.size() ? PdfContent::padded(std::move(pdf), targetBytes)
                                        : std::make_shared<const PdfContent>(std::move(pdf));
}

} // namespace

// Books are added in the order table, two off-catalogue books, bench books. A failure while making
// a cover or PDF leaves as an exception, so no partly filled library is returned.
SampleLibrary SampleLibrary::generate(const LibraryOptions& options)
{
    SampleLibrary lib;
    for (const auto& s : kBooks) {
        Book b;
        b.contentCode = s.code;
        b.title = s.title;
        b.synopsis = s.synopsis;
        b.year = s.year;
        b.isbn = s.isbn;
        // A std::string must not be assigned a null pointer; skipping it leaves the optional
        // empty.
        if (s.eisbn)
            b.eisbn = s.eisbn;
        b.typeCode = "EB";
        b.type = "Buku Elektronik";
        b.subTypeCode = "PDF";
        b.subType = "PDF";
        b.categoryCode = s.categoryCode;
        b.category = s.category;
        b.subCategoryCode = s.subCategoryCode;
        b.subCategory = s.subCategory;
        b.authorCode = s.authorCode;
        b.author = s.author;
        b.publisherCode = s.publisherCode;
        b.publisher = s.publisher;
        finish(b, s.hue, 14, 0);
        lib.m_books.push_back(std::move(b));
    }
    {
        // A code that is no plain file name on every system, as some libraries hand out: lent only through the
        // control API.
        Book b = lib.m_books.front();
        // The copy keeps the first book's author, publisher, categories, year and synopsis; only
        // what is set here differs, and finish() rebuilds text, cover and PDF to match.
        b.contentCode = kOddCodeBook;
        b.title = "Kumpulan Soal IPA Kelas 7";
        b.isbn = "978-602-7310-09-0";
        b.inCatalogue = false;
        finish(b, 100, 6, 0);
        // Copied, not moved, because b is changed into the next book below.
        lib.m_books.push_back(b);
        // And one whose code is that book's escaped file stem: the two must never share files.
        b.contentCode = kStemCodeBook;
        // inCatalogue is still false from the book before, so this one stays off the catalogue
        // too.
        b.title = "Kunci Jawaban Soal IPA Kelas 7";
        b.isbn = "978-602-7310-10-6";
        finish(b, 200, 6, 0);
        lib.m_books.push_back(std::move(b));
    }

    // The last field of each entry, the token, stays empty until the loop at the end. The third
    // reader starts without loans.
    lib.m_readers = {
        {"12345", "Budi Santoso", true, {"EB0001", "EB0002"}, {}},
        {"S-0002", "Ani Lestari", false, {"EB0003", "EB0004", "EB0005"}, {}},
        {"S-0003", "Rudi Hartono", false, {}, {}},
    };

    if (options.benchBooks > 0) {
        Reader bench{"bench", "Pembaca Uji Beban", false, {}, {}};
        for (int i = 1; i <= options.benchBooks; ++i) {
            // Large enough for any positive int: 5 letters, at most 10 digits and the closing zero
            // make 16. The width 4 pads but does not cut, so 7 gives BENCH0007 and 12345 gives
            // BENCH12345.
            char code[16];
            std::snprintf(code, sizeof code, "BENCH%04d", i);
            Book b;
            b.contentCode = code;
            b.title = "Bacaan Uji Beban Nomor " + std::to_string(i);
            b.synopsis = "Buku contoh untuk mengukur unduhan dan penyimpanan.";
            b.year = 2024;
            b.isbn = "978-000-0000-" + std::to_string(1000 + i);
            b.typeCode = "EB";
            b.type = "Buku Elektronik";
            b.subTypeCode = "PDF";
            b.subType = "PDF";
            b.categoryCode = "UJI";
            b.category = "Uji Coba";
            b.subCategoryCode = "UJI-BBN";
            b.subCategory = "Uji Beban";
            b.authorCode = "AUT-0900";
            b.author = "Tim Penguji";
            b.publisherCode = "PUB-090";
            b.publisher = "Perpustakaan Digital Sekolah";
            b.inCatalogue = false;
            // Steps of 37 keep neighbouring covers apart: 307, 344, then 381, which is painted as
            // 21. The text seed uses the unreduced number, so books with equal colours still get
            // different seeds.
            finish(b, 270 + unsigned(i) * 37, 6, options.benchBookBytes);
            // The code must be read before b is moved into the list on the next line.
            bench.initialLoans.push_back(b.contentCode);
            lib.m_books.push_back(std::move(b));
        }
        lib.m_readers.push_back(std::move(bench));
    }

    // Runs after the bench reader has joined the list, so that reader gets a token as well.
    for (auto& r : lib.m_readers)
        r.token = token::makeSignIn(r.code, r.numericCode, r.name);
    return lib;
}

// Compares the code exactly, case included, and returns nullptr when no book has it. The pointer
// leads into m_books: the library owns the book, and the pointer must not outlive it.
const Book* SampleLibrary::book(const std::string& contentCode) const
{
    for (const auto& b : m_books)
        if (b.contentCode == contentCode)
            return &b;
    return nullptr;
}

// Works as book() does, with the same nullptr result and the same limit on the pointer's life.
const Reader* SampleLibrary::reader(const std::string& code) const
{
    for (const auto& r : m_readers)
        if (r.code == code)
            return &r;
    return nullptr;
}

} // namespace sim

// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Writes the reader_engine target's seeds into the directory named on the command line: small books made here
// (QPdfWriter's, with an outline and links added, and a few written by hand), and damaged forms of them. Run
// again only to change the seeds; the fuzzer's own finds are added beside them.
//   make_reader_corpus fuzz/corpus/reader_engine
#include "support/pdf_samples.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>

#include <cstdio>

namespace {

// A PDF of the given objects (numbered from 1, the first being the catalog) with a correct cross-reference table.
QByteArray assemble(const QList<QByteArray>& objects)
{
    QByteArray pdf("%PDF-1.4\n%\xE2\xE3\xCF\xD3\n");
    QList<qsizetype> offsets;
    for (qsizetype i = 0; i < objects.size(); ++i) {
        offsets << pdf.size();
        pdf += QByteArray::number(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const qsizetype xref = pdf.size();
    pdf += "xref\n0 " + QByteArray::number(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (qsizetype offset : offsets)
        pdf += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    pdf += "trailer\n<< /Size " + QByteArray::number(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
           QByteArray::number(xref) + "\n%%EOF\n";
    return pdf;
}

QByteArray textStream(const QByteArray& text)
{
    const QByteArray content = "BT /F1 12 Tf 40 700 Td (" + text + ") Tj ET";
    return "<< /Length " + QByteArray::number(content.size()) + " >>\nstream\n" + content + "\nendstream";
}

const QByteArray kHelvetica =
    " /Resources << /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >> >>";

// Outline items that lead back to themselves: a child that is its own parent, and siblings in a ring.
QByteArray loopingOutline()
{
    return assemble({
        "<< /Type /Catalog /Pages 2 0 R /Outlines 5 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 400] /Contents 4 0 R" + kHelvetica + " >>",
        textStream("Bab satu"),
        "<< /Type /Outlines /First 6 0 R /Last 7 0 R /Count 2 >>",
        "<< /Title (Bab <b>1</b>) /Parent 5 0 R /Next 7 0 R /First 6 0 R /Last 6 0 R /Count 1"
        " /Dest [3 0 R /XYZ 0 300 0] >>",
        "<< /Title (Bab 2) /Parent 5 0 R /Prev 6 0 R /Next 6 0 R /Dest [3 0 R /Fit] >>",
    });
}

// Pages no book has: empty, inside out, as large as a number may be, with a huge user unit; a link covering all of
// them with an address of markup.
QByteArray absurdPages()
{
    return assemble({
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R 6 0 R] /Count 4 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 0 0] /Contents 7 0 R" + kHelvetica + " >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 99999999999 99999999999] /Contents 7 0 R" + kHelvetica +
            " /Annots [<< /Type /Annot /Subtype /Link /Rect [-99999999999 0 99999999999 99999999999]"
            " /A << /S /URI /URI (https://contoh.example/<img src=x>) >> >>] >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 -612 -792] /Contents 7 0 R" + kHelvetica + " >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /UserUnit 75000 /Contents 7 0 R" + kHelvetica +
            " >>",
        textStream("kata kata kata"),
    });
}

// A page tree that claims far more pages than it has.
QByteArray claimedPages()
{
    return assemble({
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R 3 0 R] /Count 2147483647 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 400] /Contents 4 0 R" + kHelvetica + " >>",
        textStream("kata"),
    });
}

// One page with more words than any real page (compressed, so the seed stays small).
QByteArray crowdedPage()
{
    QByteArray line;
    for (int i = 0; i < 100; ++i)
        line += "k ";
    QByteArray content = "BT /F1 1 Tf 3 TL 10 785 Td";
    for (int i = 0; i < 250; ++i)
        content += " (" + line + ") '";
    content += " ET";
    const QByteArray deflated = qCompress(content, 9).mid(4); // a zlib stream, as FlateDecode wants it
    return assemble({
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R" + kHelvetica + " >>",
        "<< /Length " + QByteArray::number(deflated.size()) + " /Filter /FlateDecode >>\nstream\n" +
            deflated + "\nendstream",
    });
}

// The cross-reference table's place moved: the engine has to find the objects by itself.
QByteArray brokenXref(QByteArray pdf)
{
    const qsizetype at = pdf.lastIndexOf("startxref\n");
    if (at >= 0)
        pdf.replace(at + 10, pdf.indexOf('\n', at + 10) - at - 10, "123");
    return pdf;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_reader_corpus DIRECTORY\n");
        return 2;
    }
    const QDir dir(QFile::decodeName(argv[1]));
    const QByteArray navigable = lorevane::test::makeNavigablePdf();
    const QByteArray mixed = lorevane::test::makeMixedSizePdf(4);
    const QList<std::pair<const char*, QByteArray>> seeds = {
        {"navigable.pdf", navigable},
        {"mixed_sizes.pdf", mixed},
        {"navigable_cut_in_half.pdf", navigable.left(navigable.size() / 2)},
        {"navigable_without_its_end.pdf", navigable.left(navigable.size() - 40)},
        {"mixed_sizes_cut_short.pdf", mixed.left(mixed.size() * 3 / 4)},
        {"navigable_broken_xref.pdf", brokenXref(navigable)},
        {"looping_outline.pdf", loopingOutline()},
        {"absurd_pages.pdf", absurdPages()},
        {"claimed_pages.pdf", claimedPages()},
        {"crowded_page.pdf", crowdedPage()},
        {"not_a_pdf.bin", QByteArray("%PDF-1.7\n1 0 obj << /Type /Catalog >>")},
    };
    for (const auto& [name, bytes] : seeds) {
        QFile out(dir.filePath(QString::fromLatin1(name)));
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(bytes) != bytes.size()) {
            std::fprintf(stderr, "cannot write %s\n", qUtf8Printable(out.fileName()));
            return 1;
        }
    }
    std::printf("%lld seeds written\n", static_cast<long long>(seeds.size()));
    return 0;
}

// Turns the Markdown user guide into the help.pdf that ships with the program.
// Usage: make_guide <guide.md> <output.pdf> [picture folder]
#include <QDir>
#include <QFile>
#include <QFont>
#include <QGuiApplication>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>
#include <QUrl>

#include <cstdio>

namespace {

// Markdown tables come out bare; give them thin rules and some air.
void StyleTables(QTextDocument& doc) {
    for (QTextFrame* frame : doc.rootFrame()->childFrames()) {
        auto* table = qobject_cast<QTextTable*>(frame);
        if (!table)
            continue;
        QTextTableFormat format = table->format();
        format.setBorder(1);
        format.setBorderBrush(QColor(0xb0, 0xb6, 0xbe));
        format.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
        format.setBorderCollapse(true);
        format.setCellPadding(4);
        format.setCellSpacing(0);
        format.setWidth(QTextLength(QTextLength::PercentageLength, 100));
        table->setFormat(format);
    }
}

// Toolbar pictures sit inline with their captions, centred on the text line.
void AlignPictures(QTextDocument& doc) {
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.charFormat().isImageFormat())
                continue;
            QTextImageFormat format = fragment.charFormat().toImageFormat();
            format.setWidth(24);
            format.setHeight(24);
            format.setVerticalAlignment(QTextCharFormat::AlignMiddle);
            QTextCursor cursor(&doc);
            cursor.setPosition(fragment.position());
            cursor.setPosition(fragment.position() + fragment.length(), QTextCursor::KeepAnchor);
            cursor.setCharFormat(format);
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    // Runs during the build, where there may be no display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: make_guide <guide.md> <output.pdf> [picture folder]\n");
        return 2;
    }
    const QString input = QString::fromLocal8Bit(argv[1]);
    const QString output = QString::fromLocal8Bit(argv[2]);
    const QString pictures = argc > 3 ? QString::fromLocal8Bit(argv[3]) : QString();

    QFile source(input);
    if (!source.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "make_guide: cannot read %s\n", argv[1]);
        return 1;
    }

    QTextDocument doc;
    // Pictures named in the guide are found beside this URL (the copy that
    // print() lays out asks the original document, which resolves them here).
    if (!pictures.isEmpty())
        doc.setMetaInformation(QTextDocument::DocumentUrl,
                               QUrl::fromLocalFile(QDir(pictures).absolutePath() + QLatin1Char('/')).toString());
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPointSizeF(10);
    doc.setDefaultFont(font);
    doc.setMarkdown(QString::fromUtf8(source.readAll()));
    StyleTables(doc);
    AlignPictures(doc);

    QPdfWriter writer(output);
    writer.setTitle(QStringLiteral("Brindlecove Passwords — User's Guide"));
    writer.setCreator(QStringLiteral("Brindlecove Passwords"));
    writer.setPageLayout(
        QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter));
    doc.print(&writer);

    if (!QFile::exists(output) || QFile(output).size() == 0) {
        std::fprintf(stderr, "make_guide: writing %s failed\n", argv[2]);
        return 1;
    }
    return 0;
}

// Shared set-up of the text view tests: a view with fixed colours and an unsmoothed
// font, so that every glyph pixel has exactly its text colour, and helpers that read
// the cells of a rendered view.
#pragma once

#include <QImage>
#include <QStringList>
#include <QtTest>

#include "textview/ZqCustomEdit.h"

namespace kwtest {

inline const QColor kBack(255, 255, 255);
inline const QColor kInk(0, 0, 0);
inline const QColor kFocusBack(255, 255, 0);
inline const QColor kFocusInk(0, 0, 128);
inline const QColor kSelectBack(0, 0, 160);
inline const QColor kSelectInk(250, 250, 250);
inline const QColor kGutterBack(200, 200, 200);
inline const QColor kGutterInk(0, 0, 255);

inline void SetUpView(kw::TZqCustomEdit& view, const QStringList& lines, QSize size = {400, 200}) {
    QFont font = view.Font();
    font.setStyleStrategy(QFont::NoAntialias);
    view.SetFont(font);
    view.SetColor(kBack);
    view.SetFontColor(kInk);
    view.SetFocusColor(kFocusBack);
    view.SetFocusText(kFocusInk);
    view.SetSelectColor(kSelectBack);
    view.SetSelectText(kSelectInk);
    view.Gutter().SetColor(kGutterBack);
    view.Gutter().SetTextColor(kGutterInk);
    view.resize(size);
    // Shown without taking the focus, so that no caret is drawn and the viewport has
    // its real size.
    view.setAttribute(Qt::WA_ShowWithoutActivating);
    view.setFocusPolicy(Qt::NoFocus);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    view.setFocusPolicy(Qt::StrongFocus);
    view.Lines().SetText(lines.join(QLatin1Char('\n')));
}

// Sizes the view so that its text area holds exactly `lines` rows.
inline void SetVisibleLines(kw::TZqCustomEdit& view, int lines) {
    const int frame = view.height() - view.viewport()->height();
    view.resize(view.width(), lines * view.LineHeight() + view.LineHeight() / 2 + frame);
    QTRY_COMPARE(view.VisibleLines(), lines);
}

inline QImage Render(kw::TZqCustomEdit& view) {
    QImage image(view.viewport()->size(), QImage::Format_RGB32);
    image.fill(Qt::magenta);
    view.viewport()->render(&image);
    return image;
}

// The pixels of cell `column` of display line `line`.
inline QRect CellRect(const kw::TZqCustomEdit& view, int column, int line) {
    return QRect((column - 1) * view.CellWidth() + view.TextOrigin(),
                 (line - view.FirstVisibleLine()) * view.LineHeight(), view.CellWidth(),
                 view.LineHeight());
}

inline bool HasPixel(const QImage& image, const QRect& rect, const QColor& color) {
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x)
            if (image.pixelColor(x, y) == color) return true;
    return false;
}

// Every pixel of the rectangle is one of `colors`.
inline bool OnlyPixels(const QImage& image, const QRect& rect,
                       std::initializer_list<QColor> colors) {
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x)
            if (std::find(colors.begin(), colors.end(), image.pixelColor(x, y)) == colors.end())
                return false;
    return true;
}

// The colour behind a cell: its top-left pixel, which no glyph of these tests reaches.
inline QColor CellBack(const QImage& image, const kw::TZqCustomEdit& view, int column, int line) {
    const QRect cell = CellRect(view, column, line);
    return image.pixelColor(cell.left(), cell.top());
}

inline bool CellInk(const QImage& image, const kw::TZqCustomEdit& view, int column, int line,
                    const QColor& ink) {
    return HasPixel(image, CellRect(view, column, line), ink);
}

}  // namespace kwtest

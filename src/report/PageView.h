#pragma once
// The preview's drawing surface: one or more pages side by side at a scale,
// each drawn by drawPage() as the printer draws it.
#include <QWidget>

#include <memory>

namespace filbrac::report {

struct PreparedPages;

class PageView : public QWidget {
    Q_OBJECT
public:
    static constexpr int gap = 12;   // screen pixels around and between pages

    explicit PageView(std::shared_ptr<const PreparedPages> pages, QWidget* parent = nullptr);

    // Shows `count` pages from `first` (from 0), `scale` screen pixels per design pixel.
    void showPages(int first, int count, double scale);
    // Marks text `index` of page `page` (from 0); -1 clears the mark.
    void setHighlight(int page, int index);

    int firstPage() const { return m_first; }
    int pageCountShown() const { return m_count; }
    double scale() const { return m_scale; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QRectF pageRect(int slot) const;

    std::shared_ptr<const PreparedPages> m_pages;
    int m_first = 0;
    int m_count = 1;
    double m_scale = 1.0;
    int m_highlightPage = -1;
    int m_highlightIndex = -1;
};

} // namespace filbrac::report

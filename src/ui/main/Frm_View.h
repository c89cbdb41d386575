#pragma once

#include <QMargins>
#include <QWidget>
#include <functional>

class QLabel;
struct AppState;

// A photo at its own size, in a small window of its own at the top left of the screen. Only
// one is open at a time; it belongs to no other window and outlives the main window. A click
// on the picture closes it.
class Frm_View : public QWidget
{
    Q_OBJECT

public:
    // Opens the window on the photo in slot PhotoIndex, or brings the open one forward
    // unchanged. When the picture cannot be loaded the user is told and nothing opens.
    static void showPhoto(AppState& state, QWidget* messageParent);
    static Frm_View* current();
    // Called whenever the window has closed (the program ends once no window is left).
    static void setClosedHook(std::function<void()> hook);

    QLabel* Img = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    Frm_View(const QImage& picture, const QString& caption);
    ~Frm_View() override;
    QSize outerSize() const;
    void placeAndSize(const QMargins& frame);
};

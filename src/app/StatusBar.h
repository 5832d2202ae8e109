#pragma once

#include <QList>
#include <QWidget>

class QLabel;

// A bar of text panels: every panel but the last has a fixed width, the last one takes the
// rest up to the right edge. With docked set it keeps itself at the bottom of its parent,
// across the parent's whole width.
class StatusBar : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QString panelWidths READ panelWidths WRITE setPanelWidths)
    Q_PROPERTY(bool docked READ docked WRITE setDocked)

  public:
    explicit StatusBar(QWidget* parent = nullptr);

    // Widths of the fixed panels, comma separated ("100,200"); one more panel follows them.
    QString panelWidths() const;
    void setPanelWidths(const QString& widths);
    bool docked() const { return m_docked; }
    void setDocked(bool docked);

    int panelCount() const { return static_cast<int>(m_panels.size()); }
    QString panelText(int panel) const;
    // A panel that does not exist is ignored, as a status bar with fewer panels would.
    void setPanelText(int panel, const QString& text);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    void layoutPanels();
    void dock();

    QList<int> m_widths;
    QList<QLabel*> m_panels;
    bool m_docked = false;
};

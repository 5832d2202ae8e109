#pragma once

#include <QDate>
#include <QLineEdit>

class QCalendarWidget;
class QToolButton;

// A masked day/month/year edit with a drop-down calendar. It holds one date or none; no date
// reads as 30/12/1899, the zero of the dairy's date values. The text is checked when the
// focus leaves: a valid date is normalised, a blank edit holds no date, anything else goes
// back to the date held before.
class DateEdit : public QLineEdit {
    Q_OBJECT

  public:
    explicit DateEdit(QWidget* parent = nullptr);

    // The date held, or 30/12/1899 when there is none.
    QDate date() const;
    bool hasDate() const { return m_date.isValid(); }
    // An invalid QDate clears the edit (no date).
    void setDate(const QDate& date);
    void clearDate() { setDate(QDate()); }

    // Applies the check the edit makes on exit; public so that the calendar and tests share it.
    void checkText();

    static QDate noDate() { return QDate(1899, 12, 30); }

  protected:
    void focusOutEvent(QFocusEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    void dropDown();
    void showDate();

    void placeButton();

    static constexpr int kButtonWidth = 17;
    static constexpr int kMinButtonWidth = 13;

    QDate m_date;
    QToolButton* m_button = nullptr;
    QCalendarWidget* m_calendar = nullptr;
};

#include "app/DateEdit.h"

#include <QCalendarWidget>
#include <QEvent>
#include <QPainter>
#include <QPixmap>
#include <QStyle>
#include <QToolButton>

namespace {

const QString kFormat = QStringLiteral("dd/MM/yyyy");

// A small calendar sheet for the drop-down button; no image file is shipped for it.
QIcon calendarIcon() {
    QPixmap pixmap(12, 12);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setPen(QColor(64, 64, 64));
    p.setBrush(Qt::white);
    p.drawRect(0, 1, 11, 10);
    p.fillRect(1, 2, 10, 3, QColor(160, 32, 32));
    for (int y = 6; y < 11; y += 2) {
        for (int x = 2; x < 11; x += 2) {
            p.drawPoint(x, y);
        }
    }
    return QIcon(pixmap);
}

}  // namespace

DateEdit::DateEdit(QWidget* parent) : QLineEdit(parent) {
    // Day, month and year digits, separators kept in the text, blanks as spaces.
    setInputMask(QStringLiteral("00/00/0000; "));
    setMaxLength(10);
    // A slim button of our own rather than a line edit action, whose wider slot would leave
    // too little room for the ten characters of a date in an 86 pixel edit.
    m_button = new QToolButton(this);
    m_button->setIcon(calendarIcon());
    m_button->setIconSize(QSize(12, 12));
    m_button->setCursor(Qt::ArrowCursor);
    m_button->setFocusPolicy(Qt::NoFocus);
    m_button->setAutoRaise(true);
    m_button->setToolTip(tr("Calendário"));
    m_button->setAccessibleName(tr("Calendário"));
    connect(m_button, &QToolButton::clicked, this, &DateEdit::dropDown);
    placeButton();
    showDate();
}

QDate DateEdit::date() const {
    return m_date.isValid() ? m_date : noDate();
}

void DateEdit::setDate(const QDate& date) {
    m_date = date.isValid() ? date : QDate();
    showDate();
}

void DateEdit::showDate() {
    setText(m_date.isValid() ? m_date.toString(kFormat) : QString());
}

void DateEdit::checkText() {
    QString digits = text();
    digits.remove('/');
    if (digits.trimmed().isEmpty()) {
        m_date = QDate();
    } else {
        const QDate typed = QDate::fromString(text(), kFormat);
        if (typed.isValid()) {
            m_date = typed;
        }
    }
    showDate();
}

void DateEdit::resizeEvent(QResizeEvent* event) {
    QLineEdit::resizeEvent(event);
    placeButton();
}

void DateEdit::changeEvent(QEvent* event) {
    QLineEdit::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
        placeButton();
    }
}

void DateEdit::placeButton() {
    // The button gives up a few pixels when the face is too wide for the whole date (the
    // line edit keeps 2 pixels of its own on each side of the text).
    const int frame = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, this);
    const int text = fontMetrics().horizontalAdvance(QStringLiteral("00/00/0000")) + 4 + 1;
    const int button = qBound(kMinButtonWidth, width() - 2 * frame - text, kButtonWidth);
    setTextMargins(0, 0, button, 0);
    m_button->setGeometry(width() - frame - button, frame, button, height() - 2 * frame);
}

void DateEdit::focusOutEvent(QFocusEvent* event) {
    // The calendar popup takes the focus while open; the text is checked once it closes.
    if (!m_calendar || !m_calendar->isVisible()) {
        checkText();
    }
    QLineEdit::focusOutEvent(event);
}

void DateEdit::dropDown() {
    checkText();
    if (!m_calendar) {
        m_calendar = new QCalendarWidget(this);
        m_calendar->setWindowFlags(Qt::Popup);
        m_calendar->setGridVisible(true);
        connect(m_calendar, &QCalendarWidget::clicked, this, [this](QDate picked) {
            m_calendar->hide();
            setDate(picked);
            setFocus();
        });
        connect(m_calendar, &QCalendarWidget::activated, this, [this](QDate picked) {
            m_calendar->hide();
            setDate(picked);
            setFocus();
        });
    }
    m_calendar->setSelectedDate(m_date.isValid() ? m_date : QDate::currentDate());
    m_calendar->adjustSize();
    m_calendar->move(mapToGlobal(QPoint(0, height())));
    m_calendar->show();
    m_calendar->setFocus();
}

#include "window/Icons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace sendolin {

namespace {

template <class Paint>
QIcon Draw(Paint paint)
{
    QIcon icon;
    for (const int size : {16, 24, 32}) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.scale(size / 32.0, size / 32.0);
        paint(painter);
        icon.addPixmap(pixmap);
    }
    return icon;
}

} // namespace

QIcon SendIcon()
{
    return Draw([](QPainter& p) {
        p.setPen(QPen(QColor(0x2B, 0x4C, 0x7E), 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(QColor(0xF4, 0xF7, 0xFC));
        p.drawRoundedRect(QRectF(3, 7, 26, 18), 2, 2);
        QPainterPath flap;
        flap.moveTo(4, 8.5);
        flap.lineTo(16, 18);
        flap.lineTo(28, 8.5);
        p.setBrush(Qt::NoBrush);
        p.drawPath(flap);
    });
}

QIcon OptionsIcon()
{
    return Draw([](QPainter& p) {
        const QColor line(0x55, 0x55, 0x55);
        const QColor knob(0x2B, 0x4C, 0x7E);
        const double knobs[] = {11, 21, 15};
        for (int i = 0; i < 3; ++i) {
            const double y = 8 + i * 8;
            p.setPen(QPen(line, 2.2, Qt::SolidLine, Qt::RoundCap));
            p.drawLine(QPointF(4, y), QPointF(28, y));
            p.setPen(QPen(knob, 1.5));
            p.setBrush(QColor(0xF4, 0xF7, 0xFC));
            p.drawEllipse(QPointF(knobs[i], y), 3.2, 3.2);
        }
    });
}

} // namespace sendolin

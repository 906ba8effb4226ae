// Blocking serial I/O through Qt SerialPort (usable on any thread, no event loop needed).
#include "devices/hardware/serial_session.hpp"

#include <QElapsedTimer>
#include <QSerialPort>

namespace orvessa::devices {

namespace {

QSerialPort::DataBits data_bits(int bits) {
    switch (bits) {
        case 5: return QSerialPort::Data5;
        case 6: return QSerialPort::Data6;
        case 7: return QSerialPort::Data7;
        default: return QSerialPort::Data8;
    }
}

}  // namespace

SerialSession::SerialSession(const std::string& port, const SerialLine& line) : m_port(std::make_unique<QSerialPort>()) {
    m_port->setPortName(QString::fromStdString(port));
    if (!m_port->open(QIODevice::ReadWrite)) throw SerialPortError(m_port->errorString().toStdString());
    m_port->setBaudRate(line.baud);
    m_port->setDataBits(data_bits(line.data_bits));
    m_port->setStopBits(line.stop_bits == 2 ? QSerialPort::TwoStop : QSerialPort::OneStop);
    m_port->setParity(QSerialPort::NoParity);
    m_port->setFlowControl(QSerialPort::NoFlowControl);
}

SerialSession::~SerialSession() {
    if (m_port->isOpen()) m_port->close();
}

void SerialSession::write(std::string_view bytes, int timeout_ms) {
    const qint64 written = m_port->write(bytes.data(), static_cast<qint64>(bytes.size()));
    if (written != static_cast<qint64>(bytes.size())) throw SerialPortError(m_port->errorString().toStdString());
    while (m_port->bytesToWrite() > 0)
        if (!m_port->waitForBytesWritten(timeout_ms)) throw SerialPortError(m_port->errorString().toStdString());
}

std::string SerialSession::read_line(int timeout_ms) {
    std::string line;
    QElapsedTimer timer;
    timer.start();
    while (true) {
        if (m_port->canReadLine()) {
            line += m_port->readLine().toStdString();
            return line;
        }
        const qint64 left = timeout_ms - timer.elapsed();
        if (left <= 0 || !m_port->waitForReadyRead(static_cast<int>(left))) break;
    }
    line += m_port->readAll().toStdString();
    return line;
}

}  // namespace orvessa::devices

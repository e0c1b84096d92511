#pragma once

#include "DataPacket.h"
#include "platform/Export.h"
#include "platform/Failure.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QVariant>
#include <functional>
#include <vector>

namespace Platform {

class ClientDataSet;

// Field and ClientDataSet are exported by the module: a host fills one for GravaTimer.

/// A field of the current record of a ClientDataSet, read and written by type.
/// Writing text cuts it to the field's width. Reading a null gives "", 0, 0.0 or an invalid
/// QDateTime. Conversions that cannot be made (asInteger on "abc") raise a Failure.
class KIV_EXPORT Field
{
public:
    Field(ClientDataSet &owner, int column) : m_owner(&owner), m_column(column) {}

    const QString &fieldName() const;
    FieldType dataType() const;
    int size() const;

    bool isNull() const;
    QVariant value() const;
    QString asString() const;
    qlonglong asInteger() const;
    double asFloat() const;
    QDateTime asDateTime() const;

    void setValue(const QVariant &value);
    void setAsString(const QString &value);
    void setAsInteger(qlonglong value);
    void setAsFloat(double value);
    void setAsDateTime(const QDateTime &value);
    void clear();

private:
    ClientDataSet *m_owner;
    int m_column;
};

/// An in-memory table: declared fields or the structure of a loaded packet, a cursor, an
/// optional current index and an optional filter. Navigation (first/next/eof...) sees the rows
/// in index order and only those that pass the filter.
class KIV_EXPORT ClientDataSet : public QObject
{
    Q_OBJECT
public:
    explicit ClientDataSet(QObject *parent = nullptr);
    ~ClientDataSet() override;
    ClientDataSet(const ClientDataSet &) = delete;
    ClientDataSet &operator=(const ClientDataSet &) = delete;

    // --- structure
    void addFieldDef(const QString &name, FieldType type, int size = 0);
    /// Makes the declared fields the table's structure, empty and active.
    void createDataSet();
    /// Replaces structure and rows with the packet's; the cursor stands on the first row.
    void loadPacket(const DataPacket &packet);
    DataPacket packet() const;
    void loadFromFile(const QString &path);
    void saveToFile(const QString &path) const;
    bool active() const;
    void close();
    int fieldCount() const;
    const PacketColumn &column(int index) const;
    /// First field of that name, letter case ignored; FieldNotFound when there is none.
    Field fieldByName(const QString &name);
    /// nullptr-like: returns -1 when absent.
    int findField(const QString &name) const;

    // --- rows
    void append();
    void edit();
    void post();
    void cancel();
    void deleteRecord();
    void emptyDataSet();

    // --- cursor (in index order, filtered)
    void first();
    void last();
    void next();
    void prior();
    bool eof() const;
    bool bof() const;
    int recordCount() const;
    bool isEmpty() const;
    /// 1-based position of the cursor among the visible rows, 0 when empty.
    int recNo() const;
    void setRecNo(int recNo);
    bool locate(const QString &field, const QVariant &value);
    /// True between append()/edit() and post()/cancel().
    bool editing() const;

    // --- reading any visible row without moving the cursor (row counts from 0)
    QVariant valueAt(int row, int column) const;
    /// The value as Field::asString() would give it.
    QString textAt(int row, int column) const;

    // --- indexes
    void clearIndexDefs();
    /// An index over one field, or several separated by ";" ("A;B": by A, then by B).
    void addIndex(const QString &name, const QString &field, bool caseInsensitive = false);
    void setIndexName(const QString &name);
    /// Shortcut: an ascending case-sensitive index on one field, made current.
    void setIndexFieldNames(const QString &field);
    QString indexName() const;

    // --- filter
    using Predicate = std::function<bool(ClientDataSet &)>;
    /// The predicate is called with the cursor on the row being tested.
    void setFilter(Predicate predicate);
    /// Shows only the rows whose fields hold these texts (as asString gives them), compared
    /// exactly; replaces a predicate filter. Served by a hash of the rows on those fields, built
    /// once and kept until the rows change, so filtering again for other texts costs no scan.
    void setFilterEquals(const QList<QPair<QString, QString>> &fieldTexts);
    void setFiltered(bool on);
    bool filtered() const;

    /// Holds back what the grids showing this table are told while many rows change; the
    /// matching enableControls() tells them once. Calls nest.
    void disableControls();
    void enableControls();

signals:
    /// The rows, their order or the visible set changed.
    void dataChanged();
    /// The cursor moved to another row.
    void currentChanged(int recNo);

private:
    void notifyData();
    void notifyCurrent();
    std::vector<int> equalRows();
    friend class Field;
    void moveTo(int position, bool bof, bool eof);
    void rebuild(qint64 keepId);
    void reorder();
    void refilter();
    /// Rebuilds the visible rows and puts the cursor on the first; signals what changed.
    void showFromFirst(qint64 before);

    struct Private;
    Private *d;
};

} // namespace Platform

#pragma once
// The settings form: nine fields for a map template's values, "Brows..." for the output path,
// OK and Cancel. Checks the values once on OK and closes with kIdOk, or with kIdCancel without
// reading anything.

#include "DataExchange.h"
#include "FormGeometry.h"
#include "FormScale.h"
#include "FormTemplate.h"
#include "MapSettings.h"
#include "Seams.h"

#include <QDialog>
#include <QIcon>
#include <QPointer>
#include <array>

class QLineEdit;
class QPushButton;

namespace tovel::ui {

class FieldEdit;

// The application around the form, as the form uses it.
struct MapDlgServices
{
    IMessageRoutine& messages;
    IHelpCommand& help;
    IFileChooser& chooser;
};

// The form is the exchange's fields: what the record's exchange steps read, write, limit and
// focus, by field id.
class CMapDlg final : public QDialog, public IExchangeFields
{
    Q_OBJECT
public:
    explicit CMapDlg(MapDlgServices services, QWidget* parent = nullptr);
    ~CMapDlg() override;

    // The size the form's window will have and the height of its text, in Qt's logical pixels,
    // known before it is built.
    static FormMeasure Measure();

    // Loads the fields, centres the form and runs it: kIdOk, kIdCancel, or -1 when the form
    // could not be set up.
    int DoModal();
    const CMapSettings& Settings() const { return m_settings; }

    // One exchange between the record and the fields; false when a step failed.
    bool UpdateData(bool saveAndValidate);

    QIcon OnQueryDragIcon() const { return m_hIcon; }

protected:
    void accept() override { OnOK(); }
    void reject() override { OnCancel(); }
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void DoDataExchange(CDataExchange& dx);
    bool OnInitDialog();
    void OnOK();
    void OnCancel();
    void OnBrowse();
    // Whether the path would replace FILE NAME's text; with take, replaces it.
    bool TakeChosenPath(const QString& path, bool take = true);
    bool TakeDroppedPath(const QByteArray& path, bool take);
    void OnHelpKey();
    void EndDialog(int result) { done(result); }
    void MoveFocusInGroup(QWidget* from, int step);

    // IExchangeFields
    std::string FieldText(int fieldId) const override;
    void SetFieldText(int fieldId, const std::string& text) override;
    void SetFieldEntryLimit(int fieldId, int maxBytes) override;
    void FocusFieldSelectAll(int fieldId) override;

    QLineEdit* CreateField(std::size_t index, DialogBaseUnits base);
    QPushButton* CreateButton(const form::ButtonTemplate& row, DialogBaseUnits base);
    void CreateLabel(const form::FieldTemplate& row, QLineEdit* buddy, DialogBaseUnits base);
    // The field with that id; nullptr for an id no field has.
    QLineEdit* FieldById(int fieldId) const;
    // The same for an exchange step: an id no field has throws std::out_of_range.
    QLineEdit& ExchangedField(int fieldId) const;

    MapDlgServices m_services;
    CMapSettings m_settings;
    QIcon m_hIcon;
    std::array<QWidget*, form::kFirstGroupSize> m_group{};   // the first group, in template order
    std::array<FieldEdit*, form::kFields.size()> m_fields{}; // in the order of form::kFields
    QPushButton* m_browseButton = nullptr;
    QPushButton* m_okButton = nullptr;
    QPushButton* m_cancelButton = nullptr;
};

} // namespace tovel::ui

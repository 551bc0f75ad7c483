#pragma once
// The settings form as a dialog of the system's own: built from the template that the field table
// makes (DialogTemplate.h), with the dialog manager's keyboard handling, the system's edit
// controls, push buttons and labels, and its save chooser behind "Brows...". Checks the values
// once on OK and closes with kIdOk, or with kIdCancel without reading anything.

#include "DataExchange.h"
#include "FormTemplate.h"
#include "MapSettings.h"
#include "Services.h"

#include <array>
#include <string>
#include <vector>

namespace tovel::win32 {

struct MapDlgServices
{
    IMessageRoutine& messages;
    IHelpCommand& help;
};

class CMapDlg final : public IExchangeFields
{
public:
    explicit CMapDlg(MapDlgServices services);
    CMapDlg(const CMapDlg&) = delete;
    CMapDlg& operator=(const CMapDlg&) = delete;

    // Creates the form from its template and runs it: kIdOk, kIdCancel, or -1 when the form
    // could not be made or loaded.
    int DoModal();
    const CMapSettings& Settings() const { return m_settings; }

    // The form's window while it exists, else nullptr.
    HWND Window() const { return m_hWnd; }

    // One exchange between the record and the fields; false when a step failed.
    bool UpdateData(bool saveAndValidate);

    // On a push button the arrow keys walk the fields and buttons, wrapping around, where the
    // dialog manager would walk the labels too. True when msg was such a key and was taken.
    bool TakeArrowKey(const MSG& msg);

    // IExchangeFields
    std::string FieldText(int fieldId) const override;
    void SetFieldText(int fieldId, const std::string& text) override;
    void SetFieldEntryLimit(int fieldId, int maxBytes) override;
    void FocusFieldSelectAll(int fieldId) override;

private:
    static INT_PTR CALLBACK DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    INT_PTR OnMessage(UINT message, WPARAM wParam, LPARAM lParam);
    bool OnInitDialog();
    void OnOK();
    void OnCancel();
    void OnBrowse();
    void CentreOnWorkArea();
    void AddToolTips();
    HWND FieldWindow(int fieldId) const;

    MapDlgServices m_services;
    CMapSettings m_settings;
    HWND m_hWnd = nullptr;
    HICON m_hIcon = nullptr;                          // shared: never released
    HICON m_hSmallIcon = nullptr;                     // the same at the small size
    std::array<int, form::kFirstGroupSize> m_group{}; // control ids, in tab order
    std::vector<std::wstring> m_toolTipTexts;         // the tooltips hold pointers into them
};

} // namespace tovel::win32

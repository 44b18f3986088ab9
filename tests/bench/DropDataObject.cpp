/*
 * Packs a list of names into one CF_HDROP block at construction and hands out copies of that block
 * through the COM data-object interface. The block never changes afterwards, so repeated GetData
 * calls yield equal contents. MakeDropDataObject creates the object, and ReplayTakeDropList plays
 * the consumer that fetches one copy and probes it.
 */
#include "bench/DropDataObject.h"

#include <cstring>

#include <shlobj.h>

namespace bench {

namespace {

class DropDataObject : public IDataObject {
public:
    explicit DropDataObject(const std::vector<std::wstring>& names) {
        std::wstring list;
        // Each name gets its own terminator and the list one more: "a" and "bc" become a, 0, b, c,
        // 0, 0, which is 6 characters or 12 bytes behind the 20-byte header, 32 in all.
        for (const std::wstring& name : names) list += name + L'\0';
        list += L'\0';
        DROPFILES header = {};
        // The names start at this byte offset from the start of the block.
        header.pFiles = sizeof(DROPFILES);
        header.fWide = TRUE;
        block_.resize(sizeof header + list.size() * sizeof(wchar_t));
        std::memcpy(block_.data(), &header, sizeof header);
        std::memcpy(block_.data() + sizeof header, list.data(), list.size() * sizeof(wchar_t));
    }

    STDMETHODIMP QueryInterface(REFIID riid, void** object) override {
        *object = nullptr;
        if (riid != IID_IUnknown && riid != IID_IDataObject) return E_NOINTERFACE;
        *object = static_cast<IDataObject*>(this);
        AddRef();
        return S_OK;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return ++refCount_; }
    STDMETHODIMP_(ULONG) Release() override {
        // The count is kept in a local because the member is gone after the delete.
        const ULONG count = --refCount_;
        if (count == 0) delete this;
        return count;
    }

    STDMETHODIMP GetData(FORMATETC* format, STGMEDIUM* medium) override {
        // tymed is a bit mask, so a request that allows other media besides global memory passes
        // too.
        if (format->cfFormat != CF_HDROP || !(format->tymed & TYMED_HGLOBAL)) return DV_E_FORMATETC;
        HGLOBAL copy = GlobalAlloc(GMEM_MOVEABLE, block_.size());
        if (!copy) return E_OUTOFMEMORY;
        std::memcpy(GlobalLock(copy), block_.data(), block_.size());
        GlobalUnlock(copy);
        medium->tymed = TYMED_HGLOBAL;
        medium->hGlobal = copy;
        // With no release object, ReleaseStgMedium frees the memory itself, so the copy belongs to
        // the caller.
        medium->pUnkForRelease = nullptr;
        return S_OK;
    }
    STDMETHODIMP GetDataHere(FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
    STDMETHODIMP QueryGetData(FORMATETC* format) override {
        return format->cfFormat == CF_HDROP ? S_OK : DV_E_FORMATETC;
    }
    STDMETHODIMP GetCanonicalFormatEtc(FORMATETC*, FORMATETC* out) override {
        out->ptd = nullptr;
        return E_NOTIMPL;
    }
    STDMETHODIMP SetData(FORMATETC*, STGMEDIUM*, BOOL) override { return E_NOTIMPL; }
    STDMETHODIMP EnumFormatEtc(DWORD, IEnumFORMATETC**) override { return E_NOTIMPL; }
    STDMETHODIMP DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) override {
        return OLE_E_ADVISENOTSUPPORTED;
    }
    STDMETHODIMP DUnadvise(DWORD) override { return OLE_E_ADVISENOTSUPPORTED; }
    STDMETHODIMP EnumDAdvise(IEnumSTATDATA**) override { return OLE_E_ADVISENOTSUPPORTED; }

private:
    // Private, so that the object can only end through Release.
    virtual ~DropDataObject() = default;

    ULONG refCount_ = 1;
    std::vector<BYTE> block_;
};

}  // namespace

ComPtr<IDataObject> MakeDropDataObject(const std::vector<std::wstring>& names) {
    return ComPtr<IDataObject>(new DropDataObject(names));
}

void ReplayTakeDropList(IDataObject* data, STGMEDIUM& medium) {
    FORMATETC format = {CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    data->GetData(&format, &medium);
    if (GlobalSize(medium.hGlobal) < sizeof(DROPFILES)) return;
    // The unlock runs only after a successful lock, which keeps the lock count balanced.
    if (GlobalLock(medium.hGlobal)) GlobalUnlock(medium.hGlobal);
}

}  // namespace bench

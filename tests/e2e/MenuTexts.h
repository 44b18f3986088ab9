// The texts the user must read on the handler's items, in English and in
// every language the context menu ships, written out here as the host's own
// expectation (never taken from the library or its language files), and the
// rule by which a process's UI language picks one row.
#pragma once

#include <cwctype>
#include <string>

#include "e2e/SampleFolder.h"

namespace product {

struct MenuTexts {
    // "de": the language in every region; "pt-BR": that language in that
    // region only, because the library ships no other Portuguese.
    const wchar_t* tag;
    const wchar_t* language;
    const wchar_t* sync;
    const wchar_t* cancel;
    const wchar_t* removeLocal;
    const wchar_t* removeAll;

    std::wstring Of(sample::Command command) const {
        switch (command) {
        case sample::Command::Sync: return sync;
        case sample::Command::Cancel: return cancel;
        case sample::Command::RemoveLocal: return removeLocal;
        case sample::Command::RemoveAll: return removeAll;
        }
        return std::wstring();
    }
};

const MenuTexts kEnglishTexts = {L"en", L"English", L"Sync to this device", L"Cancel receiving",
                                 L"Remove from this device", L"Remove from all devices"};

const MenuTexts kTranslatedTexts[] = {
    {L"zh-CN", L"Chinese (China)", L"同步到此设备", L"取消接收", L"从此设备中删除",
     L"从所有设备中删除"},
    {L"nl", L"Dutch", L"Synchroniseren met dit apparaat", L"Ontvangen annuleren",
     L"Verwijderen van dit apparaat", L"Verwijderen van alle apparaten"},
    {L"fr", L"French", L"Synchroniser sur cet appareil", L"Annuler la réception",
     L"Supprimer de cet appareil", L"Supprimer de tous les appareils"},
    {L"de", L"German", L"Mit diesem Gerät synchronisieren", L"Empfang abbrechen",
     L"Von diesem Gerät entfernen", L"Von allen Geräten entfernen"},
    {L"it", L"Italian", L"Sincronizza su questo dispositivo", L"Annulla ricezione",
     L"Rimuovi da questo dispositivo", L"Rimuovi da tutti i dispositivi"},
    {L"ja", L"Japanese", L"このデバイスに同期", L"受信をキャンセル", L"このデバイスから削除",
     L"すべてのデバイスから削除"},
    {L"ko", L"Korean", L"이 장치에 동기화", L"수신 취소", L"이 장치에서 제거",
     L"모든 장치에서 제거"},
    {L"pt-BR", L"Portuguese (Brazil)", L"Sincronizar com este dispositivo",
     L"Cancelar recebimento", L"Remover deste dispositivo", L"Remover de todos os dispositivos"},
    {L"ru", L"Russian", L"Синхронизировать с этим устройством", L"Отменить получение",
     L"Удалить с этого устройства", L"Удалить со всех устройств"},
    {L"es-ES", L"Spanish (Spain)", L"Sincronizar con este dispositivo", L"Cancelar recepción",
     L"Quitar de este dispositivo", L"Quitar de todos los dispositivos"},
};

// The language subtag of a UI language tag ("pt" of "pt-BR") and its region,
// the first later subtag of two letters ("CN" of "zh-Hans-CN"; empty when
// there is none).
inline std::wstring LanguageOf(const std::wstring& tag) { return tag.substr(0, tag.find(L'-')); }

inline std::wstring RegionOf(const std::wstring& tag) {
    for (size_t start = tag.find(L'-'); start != std::wstring::npos;) {
        const size_t end = tag.find(L'-', start + 1);
        const std::wstring subtag =
            tag.substr(start + 1, end == std::wstring::npos ? std::wstring::npos : end - start - 1);
        if (subtag.size() == 2 && iswalpha(subtag[0]) && iswalpha(subtag[1])) return subtag;
        start = end;
    }
    return std::wstring();
}

// The row for a UI language: language and region first, then the language
// alone; null when the library has no texts for it.
inline const MenuTexts* FindMenuTexts(const std::wstring& uiLanguage) {
    const std::wstring language = LanguageOf(uiLanguage);
    const std::wstring full = language + L"-" + RegionOf(uiLanguage);
    for (const std::wstring& wanted : {full, language}) {
        if (wanted == kEnglishTexts.tag) return &kEnglishTexts;
        for (const MenuTexts& texts : kTranslatedTexts) {
            if (wanted == texts.tag) return &texts;
        }
    }
    return nullptr;
}

// What a process shows: a UI language without texts of its own shows English.
inline const MenuTexts& MenuTextsFor(const std::wstring& uiLanguage) {
    const MenuTexts* texts = FindMenuTexts(uiLanguage);
    return texts ? *texts : kEnglishTexts;
}

}  // namespace product

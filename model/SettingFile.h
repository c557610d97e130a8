#pragma once
// Setting files (.f1s) and the string form of a setting: a small UTF-8 XML
// document
//
//   <setting set="Emulsor 5" filter="Emulsor" vlxml_version="1">
//       <languages>
//           <lang locale="en_us" name="..." category="..." desc="..."/>
//       </languages>
//       <parameters>
//           <!--Display Name-->
//           <param keyid="1181306191">1832346470</param>
//       </parameters>
//   </setting>
//
// Keys are written as signed decimal numbers, values in the text form of their
// registered type (bool "true"/"false", int decimal, double with at most 15
// significant digits, text unchanged). Locale tags are "en-us" inside a
// ParameterSet and "en_us" in files. Numbers are read and written in the C
// locale.
//
// Callers pass a fresh set (EmptySettingsRecord) to the readers, which add to
// what the set holds. Nothing here shows a message or throws; every failure is
// a false result. A full read that hits malformed or truncated XML, or a
// keyid that is no unsigned number, leaves the set empty (not even the locale
// maps). GUI thread; the readers only read the ParameterRegistry.

#include <QString>
#include <QStringView>

#include "model/ParameterSet.h"

class QXmlStreamReader;
class QXmlStreamWriter;

// Reads a setting file into the set; false when it cannot be opened (set
// untouched), when the document is refused, or when no localised name could
// be chosen.
bool ReadSettingFile(const QString& path, ParameterSet& set);

// As ReadSettingFile, from the document text.
bool ReadSettingString(const QString& text, ParameterSet& set);

// The common body of the two readers.
bool ParseSettingXml(QXmlStreamReader& reader, ParameterSet& set);

// Reads only the header: the localised name, category and description and,
// when filterMode is given, the FiMO value. Refuses a document of another
// product ("set") or, when expectedFilter is not empty, of another filter.
bool ReadSettingInfo(const QString& path, const QString& expectedFilter, QString& name,
                     QString& category, QString& description, int* filterMode = nullptr);

// The body of ReadSettingInfo.
bool ParseSettingInfo(QXmlStreamReader& reader, const QString& expectedFilter, QString& name,
                      QString& category, QString& description, int* filterMode = nullptr);

// Sets SEna, SEca and SEde from the locale maps: the user-interface language,
// else "en-us", else the first tag in text order. False when SEls is empty
// (SEna and SEca are then empty).
bool SelectLocalizedSettingText(ParameterSet& set);

// Writes the setting file, creating missing folders. The new file is written
// completely before it replaces an existing one; false when the folder or the
// file cannot be written (an existing file is then left as it was).
bool SaveSettingFile(const QString& path, const ParameterSet& set, const QString& filterName);

// Writes the document. forFile leaves out SEmo and SEus (the string form keeps
// them). False when the writer reports an error (the device failed, or a text
// holds a character XML cannot carry).
bool WriteSettingXml(QXmlStreamWriter& writer, const ParameterSet& set, const QString& filterName,
                     bool forFile);

// The string form of a setting, written for the filter of the given name.
bool SettingToXmlString(const ParameterSet& set, QString& text, const QString& filterName);

// Case-sensitive comparison of an element name with a plain text.
bool XmlNameEquals(QStringView name, const char* text);

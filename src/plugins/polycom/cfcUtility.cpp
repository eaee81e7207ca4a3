// cfcUtility: converts, in place, every configuration file (*.cfg) of a folder from the 3.2.x
// format to the 3.3.0 format and writes its reports. Two confirmations ("y") are read from
// standard input. Exit code 0: done; 1: wrong arguments; 2: a file could not be read or
// written; 3: not confirmed.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>

#include <cstdio>
#include <iostream>
#include <string>

#include "CfcConvert.h"
#include "PolycomXml.h"

namespace {

bool WriteReport(const QString& path, const QStringList& lines) {
  // An empty path means that the report was not asked for, which counts as success.
  if (path.isEmpty()) return true;
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
  for (const QString& l : lines) f.write((l + QStringLiteral("\r\n")).toUtf8());
  return true;
}

// Needs two separate lines; the first other answer, or the end of the input, counts as a refusal.
bool Confirmed() {
  for (int i = 0; i < 2; ++i) {
    std::string line;
    if (!std::getline(std::cin, line)) return false;
    const QString answer = QString::fromStdString(line).trimmed();
    if (answer.compare(QLatin1String("y"), Qt::CaseInsensitive) != 0) return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QString target, warning, changed, nondefault, removed;
  const QStringList args = app.arguments().mid(1);
  for (int i = 0; i < args.size(); ++i) {
    const QString& a = args[i];
    // Points to the variable the option fills, so one assignment serves all five; a repeated
    // option overwrites the earlier value.
    QString* slot = a == QLatin1String("--target")       ? &target
                    : a == QLatin1String("--warning")    ? &warning
                    : a == QLatin1String("--changed")    ? &changed
                    : a == QLatin1String("--nondefault") ? &nondefault
                    : a == QLatin1String("--removed")    ? &removed
                                                         : nullptr;
    // Options come in pairs, so a name in last place has no value and is rejected like an unknown
    // one.
    if (!slot || i + 1 >= args.size()) {
      std::fprintf(stderr, "cfcUtility: unknown or incomplete option %s\n", qPrintable(a));
      return 1;
    }
    *slot = args[++i];
  }
  if (target.isEmpty() || !QFileInfo(target).isDir()) {
    std::fprintf(stderr, "cfcUtility: --target <folder> is required\n");
    return 1;
  }
  // Asked before any configuration file is opened, because the conversion overwrites the files
  // themselves.
  if (!Confirmed()) {
    std::fprintf(stderr, "cfcUtility: conversion not confirmed\n");
    return 3;
  }
  TCfcReports reports;
  const QDir dir(target);
  // Sorting by name gives the reports a steady order. Subfolders are not entered and symbolic
  // links are passed over.
  for (const QFileInfo& fi : dir.entryInfoList({QStringLiteral("*.cfg")}, QDir::Files | QDir::NoSymLinks, QDir::Name)) {
    QFile in(fi.filePath());
    // Such a file is left as it was and only adds a warning; the run goes on and can still end
    // with 0.
    if (fi.size() > static_cast<qint64>(TPolycomXml::kMaxTextBytes) || !in.open(QIODevice::ReadOnly)) {
      reports.Warnings << fi.fileName() + QStringLiteral(": not readable or too large");
      continue;
    }
    const QString text = QString::fromUtf8(in.readAll());
    // Closed here because the same path is opened again below for writing.
    in.close();
    if (text.trimmed().isEmpty()) continue;
    // Added before the conversion receives the reports, so the file name stands ahead of anything
    // added to this list for it.
    reports.Changed << QStringLiteral("[") + fi.fileName() + QStringLiteral("]");
    const QString out = CfcConvertText(text, reports);
    QFile w(fi.filePath());
    // A failure ends the run at once: files earlier in the order are already converted, and no
    // report is written.
    if (!w.open(QIODevice::WriteOnly | QIODevice::Truncate) || w.write(out.toUtf8()) < 0) {
      std::fprintf(stderr, "cfcUtility: cannot write %s\n", qPrintable(fi.fileName()));
      return 2;
    }
  }
  // The first report that fails stops the rest from being written.
  if (!WriteReport(warning, reports.Warnings) || !WriteReport(changed, reports.Changed) ||
      !WriteReport(nondefault, reports.NonDefault) || !WriteReport(removed, reports.Removed)) {
    std::fprintf(stderr, "cfcUtility: cannot write a report\n");
    return 2;
  }
  return 0;
}

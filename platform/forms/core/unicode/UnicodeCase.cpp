// The Unicode case rules of kb_forms_core's text functions (StrUtils.cpp), as a module: loaded
// on the first text that is not plain ASCII, so programs that never meet one (the SQL client)
// do not load the Unicode tables at start-up.
#include <QString>
#include <string>

extern "C" {

void kb_unicode_upper(const std::string* in, std::string* out) {
  *out = QString::fromStdString(*in).toUpper().toStdString();
}

void kb_unicode_lower(const std::string* in, std::string* out) {
  *out = QString::fromStdString(*in).toLower().toStdString();
}

int kb_unicode_same_text(const std::string* a, const std::string* b) {
  return QString::fromStdString(*a).compare(QString::fromStdString(*b), Qt::CaseInsensitive) == 0;
}

unsigned kb_unicode_first_unit(const std::string* s) {
  const QString q = QString::fromStdString(*s);
  return q.isEmpty() ? 0 : q.at(0).unicode();
}

}  // extern "C"

#include "report/DataSetSource.h"

namespace report {

int DataSetSource::FieldIndex(const std::string& name) const {
  const db::TField* field = dataSet_.FindField(name);
  return field ? field->Index() : -1;
}

FieldKind DataSetSource::Kind(int field) const {
  switch (dataSet_.Fields(field).DataType()) {
    case db::FieldType::Integer:
    case db::FieldType::Boolean:
      return FieldKind::Integer;
    case db::FieldType::Float:
    case db::FieldType::BCD:
      return FieldKind::Float;
    case db::FieldType::DateTime:
    case db::FieldType::Date:
      return FieldKind::DateTime;
    case db::FieldType::Blob:
      return FieldKind::Blob;
    default:
      return FieldKind::Text;
  }
}

double DataSetSource::Number(int field) const {
  const db::TField& f = dataSet_.Fields(field);
  return Kind(field) == FieldKind::DateTime ? f.AsDateTime() : f.AsFloat();
}

std::string DataSetSource::Bytes(int field) const {
  const db::TField& f = dataSet_.Fields(field);
  return f.IsBlob() ? std::string(f.Value().Bytes()) : f.AsString();
}

}  // namespace report

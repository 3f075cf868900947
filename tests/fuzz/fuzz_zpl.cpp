// Label printer-command text: placeholders of a template filled from one row's values, the
// values cleaned of command prefixes, and the select-list expression of a field-layout field.
// The first bytes give the row (column names and values) and the field's settings; the rest is
// the template.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "FuzzInput.h"
#include "forms/core/Exception.h"
#include "peripherals/U_EtiquetaZPL.h"
#include "peripherals/U_GeraEtiquetaProducao.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 8192) return -1;
  fuzz::Input in(data, size);
  std::vector<std::pair<std::string, std::string>> colunas;
  const int n = in.Byte() % 6;
  for (int i = 0; i < n; ++i) {
    std::string nome = in.Text(16);
    std::string valor = in.Text(32);
    colunas.emplace_back(std::move(nome), std::move(valor));
  }
  TCampoLayout campo;
  campo.ordemRegistro = in.Byte();
  campo.tipo = in.Text(4);
  campo.formato = in.Text(16);
  campo.tamanho = in.Text(4);
  campo.conteudo = in.Text(24);
  campo.eliminaEspacoVazio = in.Byte() % 2;
  campo.fixo = in.Byte() % 2;
  static const char tipos[] = {'N', 'D', 'T', 0, 'X'};
  const char tipoColuna = tipos[in.Byte() % 5];
  const std::string modelo = in.Rest();
  PreencherLayoutZPL(modelo, colunas);
  for (const auto& c : colunas) LimparValorZPL(c.second);
  try {
    MontarExpressaoCampoLayout(campo, tipoColuna);
  } catch (const forms::Exception&) {
  }
  return 0;
}

#pragma once
// The state of the scale between its frames, without the window: whether the next settled weight
// is a new weighing, how many equal stable readings came in a row, and the last gross reading.

namespace recepcao {

class TEstadoBalanca {
 public:
  bool NovaPesagem = false;      // the scale was emptied: its next settled weight is a new weighing
  int contadorPesagens = 0;      // equal readings counted in a row
  double nPesoAnterior = 0;      // the last reading counted
  double vPesoBrutoBalanca = 0;  // the last gross reading of either routine

  // A fixed model's gross reading arrives: it is the last gross weight, and one at or below the
  // minimum empties the scale (the count starts again). False for such a light reading.
  bool Registra(double bruto, double minimo);
  // Counts a reading above 0 that is stable (or any, when the scale does not say and readings
  // are counted): the count goes on while it equals the last one.
  void Conta(double bruto, bool estavel);
  // The weight has settled: a new weighing, the last reading counted, `verificacoes` in a row.
  bool Assentado(double bruto, int verificacoes) const;
};

}  // namespace recepcao

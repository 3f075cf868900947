#pragma once
// A cold store for the pallet windows: company 1 with warehouse 10 and chamber 5 (id 50),
// company 2 with warehouse 11 and chamber 6 (id 60); products 100 Picanha (40 boxes a pallet)
// and 200 Alcatra; the addresses below; pallets 1..11. The label pop-up is answered and its
// texts collected (panel captions prefixed "P:").
//
//   id   code  type          state
//   101  1001  single        free
//   102  1002  single        pallet 20 placed
//   103  2001  collective 2  empty
//   104  2004  collective 4  pallets 21..24 placed
//   105  3001  single        blocked ("AVARIA")
//   106  4001  free, no mix  empty
//   107  5001  free          empty
//   108  6001  free          company 2
//   109  7001  free          destination market 1
#include <string>
#include <vector>

#include "PeripheralsFixture.h"
#include "db/TDatabase.h"
#include "forms/Form.h"
#include "peripherals/U_ImpressaoEtiquetasMensagem.h"

class PalletsTest : public PeripheralsTest {
 protected:
  void SetUp() override {
    setenv("ClientName", "ESTACAO01", 1);
    PeripheralsTest::SetUp();
    popup_ = std::make_unique<forms::ScopedModalHook<TF_ImpressaoEtiquetasMensagem>>(
        [this](TF_ImpressaoEtiquetasMensagem& w) {
          const std::string painel = w.PanelCaption();
          popups_.push_back(painel.empty() ? w.Label1->text().toStdString() : "P:" + painel);
          w.SpeedButton1->click();
        });
    Exec("INSERT INTO VESKA_FIS.EMPRESA (CODIGO_EMPRESA, RAZAO_SOCIAL) VALUES (1, 'Frigorifico Um')");
    Exec("INSERT INTO VESKA_FIS.EMPRESA (CODIGO_EMPRESA, RAZAO_SOCIAL) VALUES (2, 'Frigorifico Dois')");
    Exec("begin VESKA.PKG_VESKA.SET_EMPRESA(1); end;");
    Exec(
        "INSERT INTO VESKA_PCP.PARAMETROS (CODIGO_EMPRESA, DESMONTAR_PALLET_LER_ETQ_EXP, "
        "LAYOUT_PALLET_HOMOGENEO, "
        "MENSAGEM_AUTOMATICA, INFORMA_CAMARA_ENDERECAMENTO) VALUES (1, 1, 7, 0, 0)");
    Exec("INSERT INTO VESKA_VEN.LAYOUT_EXP (ID_LAYOUT_EXP, DESCRICAO, ATIVO) VALUES (7, 'PALLET', 1)");
    Exec("INSERT INTO VESKA_VEN.LAYOUT_EXP (ID_LAYOUT_EXP, DESCRICAO, ATIVO) VALUES (8, 'PALLET VELHO', 0)");
    Exec(
        "INSERT INTO VESKA_MAT.ALMOXARIFADO (CODIGO_ALMOXARIFADO, CODIGO_EMPRESA, DESCRICAO) VALUES (10, 1, "
        "'CF')");
    Exec(
        "INSERT INTO VESKA_MAT.ALMOXARIFADO (CODIGO_ALMOXARIFADO, CODIGO_EMPRESA, DESCRICAO) VALUES (11, 2, "
        "'CF2')");
    Exec(
        "INSERT INTO VESKA_MAT.CAMARA (CODIGO_CAMARA, ID_CAMARA, DESCRICAO, ATIVO, NUMERO_CAMARA) "
        "VALUES (5, 50, 'CAMARA CINCO', 1, 5)");
    Exec(
        "INSERT INTO VESKA_MAT.CAMARA (CODIGO_CAMARA, ID_CAMARA, DESCRICAO, ATIVO, NUMERO_CAMARA) "
        "VALUES (6, 60, 'CAMARA SEIS', 1, 6)");
    Exec(
        "INSERT INTO VESKA_VEN.PRODUTO (SEQUENCIAL_PRODUTO, CODIGO_PRODUTO, DESCRICAO, "
        "QUANTIDADE_CAIXA_PALLET) "
        "VALUES (1, '100', 'Picanha', 40)");
    Exec(
        "INSERT INTO VESKA_VEN.PRODUTO (SEQUENCIAL_PRODUTO, CODIGO_PRODUTO, DESCRICAO, "
        "QUANTIDADE_CAIXA_PALLET) "
        "VALUES (2, '200', 'Alcatra', 30)");
    Endereco(101, "1001", "U", 1, 1);
    Endereco(102, "1002", "U", 1, 1);
    Endereco(103, "2001", "C", 2, 1);
    Endereco(104, "2004", "C", 4, 1);
    Endereco(105, "3001", "U", 1, 1, "B");
    Endereco(106, "4001", "L", 0, 0);
    Endereco(107, "5001", "L", 0, 1);
    Endereco(108, "6001", "L", 0, 1, "", 11, 60);
    Endereco(109, "7001", "L", 0, 1);
    Exec(
        "UPDATE VESKA_MAT.ENDERECO_ALMOXARIFADO SET ID_DESTINO_ABATE = 1 WHERE ID_ENDERECO_ALMOXARIFADO = "
        "109");
    Exec("INSERT INTO VESKA_MAT.MOTIVO_BLOQUEIO_ENDERECO VALUES (1, 'AVARIA')");
    Exec("INSERT INTO VESKA_MAT.MOTIVO_BLOQUEIO_ENDERECO VALUES (2, 'LIMPEZA')");
    Exec(
        "INSERT INTO VESKA_MAT.HISTORICO_BLOQUEIO_ENDERECO VALUES (1, 105, 2, 'B', TO_DATE('2026-01-01', "
        "'YYYY-MM-DD'))");
    Exec(
        "INSERT INTO VESKA_MAT.HISTORICO_BLOQUEIO_ENDERECO VALUES (2, 105, 1, 'B', TO_DATE('2026-02-01', "
        "'YYYY-MM-DD'))");
    // Pallets: 1, 2, 4..8 of product 1 (complete or incomplete), 3 open ('A'), 8 of product 2,
    // 9 mixed, 10 of market 2, 11 without market.
    // New pallets are numbered after the fixture's.
    Exec("DROP SEQUENCE VESKA_PCP.SQ_PALLET");
    Exec("CREATE SEQUENCE VESKA_PCP.SQ_PALLET START WITH 1000");
    Pallet(1, 1, "C");
    Pallet(2, 1, "I");
    Pallet(3, 1, "A");
    Pallet(4, 1, "C");
    Pallet(5, 1, "C");
    Pallet(6, 1, "C");
    Pallet(7, 1, "I");
    Pallet(8, 2, "C");
    Pallet(9, 0, "C");
    Pallet(10, 1, "C");
    Pallet(11, 1, "C");
    Exec("UPDATE VESKA_PCP.PALLET SET ID_DESTINO_ABATE = 2 WHERE ID_PALLET = 10");
    Pallet(20, 2, "C", 102);
    for (int p = 21; p <= 24; ++p) Pallet(p, 2, "C", 104);
  }
  void TearDown() override {
    popup_.reset();
    PeripheralsTest::TearDown();
    unsetenv("ClientName");
  }
  void Endereco(int id, const std::string& busca, const std::string& tipo, int posicoes, int mistura,
                const std::string& situacao = "", int almoxarifado = 10, int camara = 50) {
    Exec(
        "INSERT INTO VESKA_MAT.ENDERECO_ALMOXARIFADO (ID_ENDERECO_ALMOXARIFADO, BUSCA, DESCRICAO, ID_CAMARA, "
        "CODIGO_ALMOXARIFADO, ATIVO, SITUACAO, TIPO_ENDERECO, ALOCADO, NUMERO_POSICOES, "
        "PERMITE_MISTURAR_PRODUTOS) "
        "VALUES (:id, :b, :d, :c, :a, 1, :s, :t, 0, :n, :m)",
        {{"id", id},
         {"b", busca},
         {"d", "RUA " + busca},
         {"c", camara},
         {"a", almoxarifado},
         {"s", situacao.empty() ? db::Variant() : db::Variant(situacao)},
         {"t", tipo},
         {"n", posicoes},
         {"m", mistura}});
  }
  void Pallet(int id, int produto, const std::string& situacao, int endereco = 0) {
    Exec(
        "INSERT INTO VESKA_PCP.PALLET (ID_PALLET, SEQUENCIAL_PRODUTO, SITUACAO, TIPO, ORIGEM, "
        "ID_ENDERECO_ALMOXARIFADO, "
        "ID_CAMARA) VALUES (:id, :p, :s, :t, 'E', :e, :c)",
        {{"id", id},
         {"p", produto == 0 ? db::Variant() : db::Variant(produto)},
         {"s", situacao},
         {"t", produto == 0 ? "M" : "N"},
         {"e", endereco == 0 ? db::Variant() : db::Variant(endereco)},
         {"c", endereco == 0 ? db::Variant() : db::Variant(50)}});
    if (endereco != 0)
      Exec("UPDATE VESKA_MAT.ENDERECO_ALMOXARIFADO SET ALOCADO = 1 WHERE ID_ENDERECO_ALMOXARIFADO = :e",
           {{"e", endereco}});
  }
  // The station's reader: "S" serial on COM3, anything else the keyboard.
  void Estacao(const std::string& tipoLeitor) {
    Exec(
        "INSERT INTO VESKA_PCP.PARAMETRO_BALANCA (ID_PARAMETRO_BALANCA, ESTACAO, CODIGO_EMPRESA, "
        "PORTA_LEITOR, "
        "TIPO_LEITOR, BITS_SEGUNDOS_LEITOR, STRING_FIM_LEITOR) VALUES (1, 'ESTACAO01', 1, 'COM3', :t, 9600, "
        "'#')",
        {{"t", tipoLeitor}});
  }
  // The address a pallet is at (0: none).
  double EnderecoDe(int pallet) {
    const db::Variant v = Scalar(
        "SELECT ID_ENDERECO_ALMOXARIFADO FROM VESKA_PCP.PALLET WHERE ID_PALLET = :id", {{"id", pallet}});
    return v.IsNull() ? 0 : v.AsFloat();
  }
  bool EmTransacao() { return erp_->InTransaction(); }
  std::vector<std::string> TakePopups() {
    std::vector<std::string> r;
    r.swap(popups_);
    return r;
  }

  std::vector<std::string> popups_;
  std::unique_ptr<forms::ScopedModalHook<TF_ImpressaoEtiquetasMensagem>> popup_;
};

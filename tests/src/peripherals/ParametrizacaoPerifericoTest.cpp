// The station settings loader on the stand-in ERP.
#include <cstdlib>

#include "PeripheralsFixture.h"
#include "base/U_VESKA.h"
#include "erp/Users.h"
#include "peripherals/Rotinas.h"

namespace {

class ParametrizacaoTest : public PeripheralsTest {
 protected:
  void Station(int id, const std::string& estacao, const std::string& extra = "",
               const std::string& values = "") {
    Exec(
        "INSERT INTO VESKA_PCP.PARAMETRO_BALANCA (ID_PARAMETRO_BALANCA, ESTACAO, CODIGO_EMPRESA, PORTA, "
        "BITS_SEGUNDOS, CARACTER_ESTAB, BALANCA" +
            extra + ") VALUES (:id, :e, 1, 'com1', 9600, 'Sim', 'lider'" + values + ")",
        {{"id", id}, {"e", estacao}});
  }
  void Item(int id, int station, const std::string& padrao, const std::string& porta, int balanca = 0) {
    Exec(
        "INSERT INTO VESKA_PCP.PARAMETRO_BALANCA_ITEM (ID_PARAMETRO_BALANCA_ITEM, ID_PARAMETRO_BALANCA, "
        "ID_BALANCA, "
        "PADRAO, PORTA, TAMANHO_BUFFER, COMUNICACAO, IP, IP_PORTA) VALUES (:id, :st, :b, " +
            padrao + ", :porta, 20, 'I', '10.0.0.9', 4001)",
        {{"id", id},
         {"st", station},
         {"porta", porta},
         {"b", balanca == 0 ? db::Variant() : db::Variant(balanca)}});
  }
};

TEST_F(ParametrizacaoTest, StationWithoutItemsTakesStationValues) {
  Station(
      1, "CAIXA01",
      ", PARIDADE, CONTROLE_FLUXO, VARIACAO_VERIFICACAO_PESO, BITS_PARADA, PARIDADE_LEITOR, PORTA_LEITOR_2, "
      "CONTROLE_FLUXO_LEITOR_2, PARIDADE_LEITOR_PH, STRING_FIM_LEITOR_PH, UTILIZA_LEITOR_PH",
      ", 'Ímpar', 'rts', 0.5, 1.5, 'Impar', 'com8', 'software', 'par', '#', 1");
  TParametrizacaoPeriferico p;
  LeParametrizacaoPeriferico(1, "CAIXA01", p);
  ASSERT_TRUE(p.Parametrizado);
  EXPECT_EQ(p.PortaComunicacao, "COM1");
  EXPECT_EQ(p.BitsSegundos, 9600);
  EXPECT_EQ(p.CaracterEstab, "S") << "first character only";
  EXPECT_EQ(p.Balanca, "LIDER");
  EXPECT_EQ(p.TipoRotinaBalanca, "G");
  EXPECT_EQ(p.TamanhoBuffer, 0);
  EXPECT_EQ(p.balancaComunicacao, "");
  EXPECT_EQ(p.UtilizaEstabilizacaoBalanca, 1) << "default when null";
  EXPECT_EQ(p.Paridade, ppImpar) << "upper-cased with its accent";
  EXPECT_EQ(p.ParidadeLeitor, ppEspaco) << "without the accent";
  EXPECT_EQ(p.ControleFluxo, cfNenhum);
  EXPECT_EQ(p.PortaComunicacaoLeitor2, "COM8");
  EXPECT_EQ(p.ControleFluxoLeitor2, cfSoftware);
  EXPECT_EQ(p.ParidadeLeitorPH, ppPar);
  EXPECT_EQ(p.StringFimLeitorPH, "#");
  EXPECT_EQ(p.TerminalPossuiLeitorPH, 1);
  EXPECT_EQ(p.VariacaoVerificacaoPeso, 0) << "held as a whole number";
  EXPECT_EQ(p.BitsParada, 1.5);
  EXPECT_EQ(p.id_parametro_balanca.AsFloat(), 1);
}

TEST_F(ParametrizacaoTest, DefaultItemExplicitItemAndItemOfAnotherStation) {
  Exec(
      "INSERT INTO VESKA_PCP.BALANCA (ID_BALANCA, NOME_MODELO_BALANCA, ROTINA, FORMA_ENVIO_PESO) "
      "VALUES (5, 'toledo', 'f', 1)");
  Station(1, "CAIXA01");
  Station(2, "CAIXA02");
  Item(10, 1, "0", "com3");
  Item(11, 1, "1", "com4", 5);
  Item(20, 2, "1", "com7");

  TParametrizacaoPeriferico p;
  LocalizaParametrizacaoPeriferico(1, "CAIXA01", 0, p);
  ASSERT_TRUE(p.Parametrizado);
  EXPECT_EQ(p.PortaComunicacao, "COM4") << "the item marked as default";
  EXPECT_EQ(p.Balanca, "TOLEDO");
  EXPECT_EQ(p.TipoRotinaBalanca, "F");
  EXPECT_EQ(p.FormaEnvioPeso, 1) << "from the model when the item has none";
  EXPECT_EQ(p.TamanhoBuffer, 20);
  EXPECT_EQ(p.balancaIP, "10.0.0.9");
  EXPECT_EQ(p.balancaIpPorta, 4001);
  EXPECT_EQ(p.id_parametro_balanca_item.AsFloat(), 11);

  LocalizaParametrizacaoPeriferico(1, "CAIXA01", 10, p);
  EXPECT_EQ(p.PortaComunicacao, "COM3");
  EXPECT_EQ(p.Balanca, "LIDER") << "no model: the station's scale";

  LocalizaParametrizacaoPeriferico(1, "CAIXA01", 20, p);
  EXPECT_FALSE(p.Parametrizado);
  EXPECT_EQ(p.balancaIP, "") << "a failed load leaves every field reset";
  EXPECT_EQ(p.balancaIpPorta, 0);
  EXPECT_EQ(p.balancaComunicacao, "");
  EXPECT_EQ(p.UtilizaEstabilizacaoBalancao, 1);
}

TEST_F(ParametrizacaoTest, StationNameFromTheEnvironment) {
  const char* saved = std::getenv("ClientName");
  std::string keep = saved ? saved : "";
  setenv("ClientName", "balanca-leste", 1);
  Station(1, "BALANCA-LESTE");
  TParametrizacaoPeriferico p;
  LeParametrizacaoPeriferico(1, NomeTerminal(), p);
  if (saved)
    setenv("ClientName", keep.c_str(), 1);
  else
    unsetenv("ClientName");
  EXPECT_TRUE(p.Parametrizado);
  LeParametrizacaoPeriferico(2, "BALANCA-LESTE", p);
  EXPECT_FALSE(p.Parametrizado) << "another company";
}

}  // namespace

namespace {

TEST(ParametrizacaoDemo, DemoStationsHaveSerialNetworkAndRfidDevices) {
  QTemporaryDir dir;
  const std::string path = dir.path().toStdString() + "/demo.db";
  erp::DemoOptions options;
  options.rolePassword = "demo-role";
  erp::DemoDatabase::Create(path, options);
  auto session = erp::OpenSession(path, "OPERADOR");
  kb::LibraryLoad(dir.path().toStdString());
  kb::DBSync(session.get());
  TParametrizacaoPeriferico serial, rede, rfid;
  LeParametrizacaoPeriferico(1, "RECEPCAO01", serial);
  LeParametrizacaoPeriferico(1, "RECEPCAO02", rede);
  LeParametrizacaoPeriferico(1, "RECEPCAO03", rfid);
  kb::LibraryExit();
  EXPECT_EQ(serial.balancaComunicacao, "S");
  EXPECT_EQ(serial.PortaComunicacao, "COM4");
  EXPECT_EQ(serial.TipoLeitor, "S");
  EXPECT_EQ(rede.balancaComunicacao, "I");
  EXPECT_EQ(rede.balancaIpPorta, 4101);
  EXPECT_EQ(rfid.utilizaRFID, 1);
}

}  // namespace

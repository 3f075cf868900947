// Demo rows of the plant's reception stations, each with a scale of its own: one with a serial
// scale and a serial barcode reader, one with a network scale, one with a network scale and an
// RFID antenna. The simulators of sim/ play the
// devices (serial ports through the devices configuration, TCP on loopback).
#include "db/Session.h"

namespace erp {

void PopulatePeripheralsDemo(db::Session& s) {
  static const char* const script[] = {
      "INSERT INTO VESKA_PCP.BALANCA (ID_BALANCA, NOME_MODELO_BALANCA, ROTINA) VALUES (1, 'GENERICA', 'G')",
      "INSERT INTO VESKA_PCP.ANTENA_RFID (ID_ANTENA_RFID, DESCRICAO, TIPO_COMUNICACAO, MODELO_LEITOR, "
      "CODIGO_ANTENA, "
      "TEMPO_LEITURA, DELIMITADOR_RFID, TAMANHO_TAG, IP, PORTA) "
      "VALUES (1, 'Antena doca 3', 'T', 1, 3, 500, '#', 40, '127.0.0.1', 4102)",
      // Serial scale "\x02 001234\r\n": start character 2, stability at 2, weight at 3 (6 digits, 3
      // decimals).
      "INSERT INTO VESKA_PCP.PARAMETRO_BALANCA (ID_PARAMETRO_BALANCA, ESTACAO, CODIGO_EMPRESA, PORTA, SLEEP, "
      "CARACTER_ESTAB, UTILIZA_ESTABILIZACAO_BALANCA, TAMANHO_STRING, NUMERO_DECIMAIS, INICIO_STRING, "
      "FIM_STRING, "
      "POSICOES_PESO, POSICOES_ESTAB, QUANTIDADE_VERIFICACAO_PESO, BITS_SEGUNDOS, BITS_DADOS, BITS_PARADA, "
      "PARIDADE, "
      "CONTROLE_FLUXO, PORTA_LEITOR, TIPO_LEITOR, STRING_INICIO_LEITOR, STRING_FIM_LEITOR, "
      "BITS_SEGUNDOS_LEITOR, "
      "BITS_DADOS_LEITOR, BITS_PARADA_LEITOR, PARIDADE_LEITOR, CONTROLE_FLUXO_LEITOR, UTILIZA_RFID) "
      "VALUES (1, 'RECEPCAO01', 1, 'COM4', 0, ' ', 1, 6, 3, 2, 10, 3, 2, 2, 9600, 8, 1, 'Nenhum', 'Nenhum', "
      "'COM3', 'S', '', '', 9600, 8, 1, 'Nenhum', 'Nenhum', 0)",
      "INSERT INTO VESKA_PCP.PARAMETRO_BALANCA_ITEM (ID_PARAMETRO_BALANCA_ITEM, ID_PARAMETRO_BALANCA, "
      "ID_BALANCA, "
      "PADRAO, COMUNICACAO, DETECTAR_PORTA_SERIAL) VALUES (1, 1, 1, 1, 'S', 1)",
      // Network scale: 25-character frames after the start character.
      "INSERT INTO VESKA_PCP.PARAMETRO_BALANCA (ID_PARAMETRO_BALANCA, ESTACAO, CODIGO_EMPRESA, "
      "CARACTER_ESTAB, "
      "UTILIZA_ESTABILIZACAO_BALANCA, TAMANHO_STRING, NUMERO_DECIMAIS, INICIO_STRING, POSICOES_PESO, "
      "POSICOES_ESTAB, "
      "QUANTIDADE_VERIFICACAO_PESO, TIPO_LEITOR, UTILIZA_RFID) "
      "VALUES (2, 'RECEPCAO02', 1, ' ', 1, 6, 3, 2, 2, 1, 2, 'L', 0)",
      "INSERT INTO VESKA_PCP.PARAMETRO_BALANCA_ITEM (ID_PARAMETRO_BALANCA_ITEM, ID_PARAMETRO_BALANCA, "
      "ID_BALANCA, "
      "PADRAO, COMUNICACAO, IP, IP_PORTA, TAMANHO_BUFFER) VALUES (2, 2, 1, 1, 'I', '127.0.0.1', 4101, 0)",
      // RFID antenna with a network scale of its own (another station's scale would weigh the
      // same boxes).
      "INSERT INTO VESKA_PCP.PARAMETRO_BALANCA (ID_PARAMETRO_BALANCA, ESTACAO, CODIGO_EMPRESA, "
      "CARACTER_ESTAB, "
      "UTILIZA_ESTABILIZACAO_BALANCA, TAMANHO_STRING, NUMERO_DECIMAIS, INICIO_STRING, POSICOES_PESO, "
      "POSICOES_ESTAB, "
      "QUANTIDADE_VERIFICACAO_PESO, TIPO_LEITOR, UTILIZA_RFID, ID_ANTENA_RFID) "
      "VALUES (3, 'RECEPCAO03', 1, ' ', 1, 6, 3, 2, 2, 1, 2, 'L', 1, 1)",
      "INSERT INTO VESKA_PCP.PARAMETRO_BALANCA_ITEM (ID_PARAMETRO_BALANCA_ITEM, ID_PARAMETRO_BALANCA, "
      "ID_BALANCA, "
      "PADRAO, COMUNICACAO, IP, IP_PORTA) VALUES (3, 3, 1, 1, 'I', '127.0.0.1', 4103)",
  };
  for (const char* sql : script) s.Execute(sql);
}

}  // namespace erp

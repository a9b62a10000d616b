@echo off
rem krathmor-door.cmd: starts Krathmor II for one caller on a Windows board.
rem
rem The board runs this as the game's door, with whatever arguments the game
rem needs (a node number, a drop file); they are passed on to the game. It
rem runs MAINTQZ in the game's directory first and starts the game only when
rem MAINTQZ ends with status 0. On any other status the caller is shown one
rem line (halt 26, another node's run holding the game, gets its own: try
rem again in a minute), the status is logged, the game is not started, and
rem the door ends with MAINTQZ's status. When the door itself cannot run (the
rem game's directory, MAINTQZ or the game cannot be found) it ends with
rem DOOR_FAILED below, a number that none of the programs ends with. Every
rem line of the log begins with the date and time.
rem
rem A batch file cannot catch the caller's hang-up: closing the console ends
rem MAINTQZ with status 129 (see EXITCODE.TXT) and this door with it.
rem
rem Install: copy it next to the board's other doors and set the settings
rem below, here or in the environment the board gives the door.

setlocal
rem The game's directory.
if not defined KRATHMOR_DIR set "KRATHMOR_DIR=C:\DOORS\KRATHMOR"
rem What starts the game program for the caller, for example a batch file
rem that runs QZII.EXE under a DOS emulator. It is started in the game's
rem directory.
if not defined KRATHMOR_GAME set "KRATHMOR_GAME=%KRATHMOR_DIR%\START-GAME.CMD"
rem The log of every run that did not let the caller in, and of what MAINTQZ
rem wrote to its error output (the cause of a halt or a run-time error).
if not defined KRATHMOR_LOG set "KRATHMOR_LOG=%KRATHMOR_DIR%\DOOR.LOG"
rem The maintenance program.
if not defined MAINTQZ set "MAINTQZ=%KRATHMOR_DIR%\MAINTQZ.EXE"
rem Seconds the caller has to read the line before the board takes over.
if not defined KRATHMOR_PAUSE set "KRATHMOR_PAUSE=3"

rem The door's status when it cannot run at all: no program ends with it
rem (see EXITCODE.TXT).
set "DOOR_FAILED=250"
rem MAINTQZ's halt when another node's run holds the game (QZNODE.DAT).
set "HALT_BUSY=26"

cd /d "%KRATHMOR_DIR%" 2>nul
if errorlevel 1 (
  set "CAUSE=cannot change to the game's directory %KRATHMOR_DIR%"
  goto failed
)
if not exist "%MAINTQZ%" (
  set "CAUSE=cannot run MAINTQZ: there is no %MAINTQZ%"
  goto failed
)
if not exist "%KRATHMOR_GAME%" (
  set "CAUSE=cannot start the game: there is no %KRATHMOR_GAME%"
  goto failed
)

rem MAINTQZ's screen is for the sysop, not the caller: the last run's output
rem is kept in MAINTQZ.OUT; its error output goes to the log, the date and
rem time before each line.
set "ERRORS=%TEMP%\KRATHMOR-DOOR-%RANDOM%%RANDOM%.ERR"
"%MAINTQZ%" >MAINTQZ.OUT 2>"%ERRORS%"
rem The status as a number: a program that crashed ends with a negative one.
set "STATUS=%ERRORLEVEL%"
if exist "%ERRORS%" (
  for /f "usebackq delims=" %%L in ("%ERRORS%") do >>"%KRATHMOR_LOG%" echo %DATE% %TIME% %%L
  del "%ERRORS%"
)

if "%STATUS%"=="0" (
  call "%KRATHMOR_GAME%" %*
  exit /b
)

if "%STATUS%"=="%HALT_BUSY%" (
  >>"%KRATHMOR_LOG%" echo %DATE% %TIME% MAINTQZ ended with status %STATUS%: another node's run holds the game; the game was not started
  echo.
  echo Krathmor II is busy on another node. Please try again in a minute.
  timeout /t %KRATHMOR_PAUSE% /nobreak >nul 2>&1
  exit /b %STATUS%
)

>>"%KRATHMOR_LOG%" echo %DATE% %TIME% MAINTQZ ended with status %STATUS%; the game was not started (see EXITCODE.TXT)
echo.
echo Krathmor II is closed for maintenance right now. Please try again later.
timeout /t %KRATHMOR_PAUSE% /nobreak >nul 2>&1
exit /b %STATUS%

:failed
>>"%KRATHMOR_LOG%" echo %DATE% %TIME% %CAUSE%; the game was not started
echo.
echo Krathmor II is not available right now. Please try again later.
timeout /t %KRATHMOR_PAUSE% /nobreak >nul 2>&1
exit /b %DOOR_FAILED%

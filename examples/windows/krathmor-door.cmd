@echo off
rem krathmor-door.cmd: starts Krathmor II for one caller on a Windows board.
rem
rem The board runs this as the game's door, with whatever arguments the game
rem needs (a node number, a drop file); they are passed on to the game. It
rem runs MAINTQZ in the game's directory first and starts the game only when
rem MAINTQZ ends with status 0. On any other status the caller is shown one
rem line, the status is logged with the date, the game is not started, and
rem the door ends with MAINTQZ's status.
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
rem wrote to its error output (the cause of a run-time error).
if not defined KRATHMOR_LOG set "KRATHMOR_LOG=%KRATHMOR_DIR%\DOOR.LOG"
rem The maintenance program.
if not defined MAINTQZ set "MAINTQZ=%KRATHMOR_DIR%\MAINTQZ.EXE"
rem Seconds the caller has to read the line before the board takes over.
if not defined KRATHMOR_PAUSE set "KRATHMOR_PAUSE=3"

cd /d "%KRATHMOR_DIR%" 2>nul
if errorlevel 1 goto nodir

rem MAINTQZ's screen is for the sysop, not the caller: the last run's output
rem is kept in MAINTQZ.OUT, its error output goes to the log.
"%MAINTQZ%" >MAINTQZ.OUT 2>>"%KRATHMOR_LOG%"
rem IF ERRORLEVEL 1 is true for status 1 and every higher one. A program
rem that crashed ends with a negative status, which it is not: IF NOT
rem ERRORLEVEL 0 catches that.
if errorlevel 1 goto closed
if not errorlevel 0 goto closed

call "%KRATHMOR_GAME%" %*
exit /b

:closed
set "STATUS=%ERRORLEVEL%"
>>"%KRATHMOR_LOG%" echo %DATE% %TIME% MAINTQZ ended with status %STATUS%; the game was not started (see EXITCODE.TXT)
echo.
echo Krathmor II is closed for maintenance right now. Please try again later.
timeout /t %KRATHMOR_PAUSE% /nobreak >nul 2>&1
exit /b %STATUS%

:nodir
>>"%KRATHMOR_LOG%" echo %DATE% %TIME% cannot change to the game's directory %KRATHMOR_DIR%
echo.
echo Krathmor II is not available right now. Please try again later.
timeout /t %KRATHMOR_PAUSE% /nobreak >nul 2>&1
exit /b 1
